#pragma once
// The creation hook of networked objects. Every component of a new networked object (the root and its
// children) that implements NetworkInstantiateCallback gets OnNetworkInstantiate on every device, the
// creator's included, right after the object was made there: after Awake, before Start. A device
// entering or rejoining a room gets it for each cached creation it makes then.

#include <cstdint>
#include <string>

#include "platform/multiplayer/player.h"

namespace engine::net {

struct NetworkInstantiateInfo {
  Player creator;
  std::string templateName;
  std::int64_t serverTimeMs = 0;  // when the service relayed the creation (made it, for the creator)
};

class NetworkInstantiateCallback {
 public:
  virtual ~NetworkInstantiateCallback() = default;
  virtual void OnNetworkInstantiate(const NetworkInstantiateInfo& info) = 0;
};

}  // namespace engine::net
