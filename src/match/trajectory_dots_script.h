#pragma once
// The dot holder of the aiming line. When it is created over the network on a device, the match
// controller of that device learns it.

#include "platform/engine.h"
#include "platform/multiplayer.h"

namespace match {

class TrajectoryDotsScript : public engine::Component, public engine::net::NetworkInstantiateCallback {
 public:
  // The creation hook: makes the object the running controller's `trajectory`.
  void OnNetworkInstantiate(const engine::net::NetworkInstantiateInfo& info) override;
};

}  // namespace match
