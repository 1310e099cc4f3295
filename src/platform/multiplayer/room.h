#pragma once
// The room this client is in. Owned by the client: get it from NetworkClient::currentRoom() when you
// need it and do not keep the pointer, it is gone once the client leaves the room.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/multiplayer/properties.h"

namespace engine::net {

class NetworkClient;

class Room {
 public:
  Room(NetworkClient& client, std::string name);
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  const std::string& name() const { return name_; }
  // Players in the room now; inactive ones do not count.
  int playerCount() const;
  int maxPlayers() const { return maxPlayers_; }
  bool isVisible() const { return visible_; }
  bool isOpen() const { return open_; }
  std::int64_t emptyRoomTtlMs() const { return emptyRoomTtlMs_; }
  std::int64_t playerTtlMs() const { return playerTtlMs_; }
  const Properties& customProperties() const { return properties_; }

  // Changes take effect here at once and reach every other device through the service.
  void SetVisible(bool visible);
  void SetOpen(bool open);
  // Sets (nil removes) room properties. With `expected`, the change applies only if every listed key
  // holds that value on the service (nil: is absent), and only once the service confirms it. Keys in
  // `stampServerTime` are set to the service's clock, in milliseconds, at the moment it applies the
  // change: a moment every device agrees on.
  void SetCustomProperties(const Properties& changes, std::optional<Properties> expected = std::nullopt,
                           std::vector<std::string> stampServerTime = {});

 private:
  friend class NetworkClient;
  NetworkClient* client_;
  std::string name_;
  int maxPlayers_ = 0;
  bool visible_ = true;
  bool open_ = true;
  std::int64_t emptyRoomTtlMs_ = 0;
  std::int64_t playerTtlMs_ = 0;
  Properties properties_;
};

}  // namespace engine::net
