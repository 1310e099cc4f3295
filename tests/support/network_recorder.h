#pragma once
// A component that writes down every report of the room service it receives, one short line each
// ("JoinedRoom", "PlayerEntered 2", "Disconnected Timeout", ...), with the harness time it came at.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/multiplayer/network_callbacks.h"

namespace support {

class NetworkRecorder final : public engine::Component, public engine::net::NetworkCallbacks {
 public:
  struct Entry {
    std::string text;
    double time = 0;             // the device's time
    engine::net::Player player;  // for reports about a player
  };

  std::vector<Entry> entries;

  bool Saw(std::string_view text) const { return Count(text) > 0; }
  int Count(std::string_view text) const;
  // The first entry with this text; null when none.
  const Entry* Find(std::string_view text) const;
  std::vector<std::string> Texts() const;

  void OnConnectedToMaster() override;
  void OnDisconnected(engine::net::DisconnectCause cause) override;
  void OnJoinRandomFailed(engine::net::JoinError error, std::string_view message) override;
  void OnCreateRoomFailed(engine::net::JoinError error, std::string_view message) override;
  void OnJoinRoomFailed(engine::net::JoinError error, std::string_view message) override;
  void OnCreatedRoom() override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const engine::net::Player& newPlayer) override;
  void OnPlayerRejoinedRoom(const engine::net::Player& player) override;
  void OnPlayerLeftRoom(const engine::net::Player& otherPlayer) override;
  void OnMasterClientSwitched(const engine::net::Player& newMaster) override;
  void OnPlayerPropertiesUpdate(const engine::net::Player& player,
                                const engine::net::Properties& changed) override;
  void OnRoomPropertiesUpdate(const engine::net::Properties& changed) override;

 private:
  void Add(std::string text, engine::net::Player player = {});
};

}  // namespace support
