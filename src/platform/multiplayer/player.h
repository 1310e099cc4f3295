#pragma once
// A player of a room, as this device sees it.
//
// A Player is a cheap handle: copies share one record that the client keeps up to date while the
// player is in the room (nick name, properties, master flag, inactive flag). A handle kept after the
// player has gone still reads the last known values, with inRoom() false, so game code can keep one in
// a field without it ever dangling. A default-constructed handle names nobody (actorNumber() 0).

#include <memory>
#include <string>
#include <string_view>

#include "platform/multiplayer/properties.h"

namespace engine::net {

namespace detail {
struct PlayerState;
}

class Player {
 public:
  Player() = default;
  explicit Player(std::shared_ptr<const detail::PlayerState> state) : state_(std::move(state)) {}

  // The number the service gives this player in the room, counted from 1; 0 for nobody (and for the
  // local player outside a room).
  int actorNumber() const;
  const std::string& nickName() const;
  const Properties& customProperties() const;
  bool isLocal() const;
  bool isMasterClient() const;
  // Left the room as inactive (or lost its connection) and may still rejoin as the same actor.
  bool isInactive() const;
  // Still (or again) in the room this handle came from.
  bool inRoom() const;

  // Typed reads of customProperties() with a fallback.
  std::int64_t GetInt(std::string_view key, std::int64_t fallback = 0) const;
  std::string GetText(std::string_view key, std::string_view fallback = "") const;

  explicit operator bool() const { return actorNumber() != 0; }
  // Players are the same player when they have the same actor number.
  friend bool operator==(const Player& a, const Player& b) { return a.actorNumber() == b.actorNumber(); }

 private:
  std::shared_ptr<const detail::PlayerState> state_;
};

}  // namespace engine::net
