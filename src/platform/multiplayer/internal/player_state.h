#pragma once
// What the client knows of one player; Player handles share it read-only.

#include <string>

#include "platform/multiplayer/properties.h"

namespace engine::net::detail {

struct PlayerState {
  int actorNumber = 0;
  std::string nickName;
  Properties properties;
  bool isLocal = false;
  bool isMaster = false;
  bool inactive = false;
  bool inRoom = false;
};

}  // namespace engine::net::detail
