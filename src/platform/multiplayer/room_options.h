#pragma once

#include <cstdint>

#include "platform/multiplayer/properties.h"

namespace engine::net {

// Options of a room this client creates. The service clamps the times-to-live to its own maximum; the
// room reports what was applied.
struct RoomOptions {
  int maxPlayers = 0;               // 0: the service's maximum
  bool isVisible = true;            // random matchmaking may pick it
  bool isOpen = true;               // anyone may join it
  std::int64_t emptyRoomTtlMs = 0;  // how long the room is kept once nobody is active in it
  std::int64_t playerTtlMs = 0;     // how long a player who left as inactive may rejoin; 0: never
  Properties customProperties;
};

}  // namespace engine::net
