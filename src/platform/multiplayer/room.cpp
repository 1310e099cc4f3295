/*
 * Forwards a room's setters and its player count to the client, which does the work. The three
 * setters share one client call, each filling in its own arguments and passing empty ones for the
 * rest.
 */
#include "platform/multiplayer/room.h"

#include "platform/multiplayer/network_client.h"

namespace engine::net {

Room::Room(NetworkClient& client, std::string name) : client_(&client), name_(std::move(name)) {}

int Room::playerCount() const {
  return client_->ActiveCount();
}

void Room::SetVisible(bool visible) {
  // An empty optional for the open flag keeps "not given" distinct from false.
  client_->SetRoomProperties({}, std::nullopt, {}, visible, std::nullopt);
}

void Room::SetOpen(bool open) {
  client_->SetRoomProperties({}, std::nullopt, {}, std::nullopt, open);
}

void Room::SetCustomProperties(const Properties& changes, std::optional<Properties> expected,
                               std::vector<std::string> stampServerTime) {
  client_->SetRoomProperties(changes, std::move(expected), std::move(stampServerTime), std::nullopt,
                             std::nullopt);
}

}  // namespace engine::net
