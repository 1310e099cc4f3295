#pragma once
// The reports of the room service. A component that implements NetworkCallbacks receives them on its
// device while it is alive, active and enabled: there is nothing to register and nothing to forget,
// a destroyed component simply stops receiving. Reports arrive on the main loop at the start of a
// frame, in the order the service's messages arrived, each one to the components in creation order.

#include <string_view>

#include "platform/multiplayer/network_errors.h"
#include "platform/multiplayer/player.h"
#include "platform/multiplayer/properties.h"

namespace engine::net {

class NetworkCallbacks {
 public:
  virtual ~NetworkCallbacks() = default;

  // The service accepted the connection (application id and version); rooms can be entered now. Not
  // reported on the way back into a room by ReconnectAndRejoin.
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}

  // JoinRandomRoom found no room (kNoRandomRoom) or failed otherwise.
  virtual void OnJoinRandomFailed(JoinError /*error*/, std::string_view /*message*/) {}
  // CreateRoom failed (kNameExists, kLimitReached, ...).
  virtual void OnCreateRoomFailed(JoinError /*error*/, std::string_view /*message*/) {}
  // JoinRoom, JoinOrCreateRoom or a rejoin failed (kRoomNotFound, kRoomFull, kRoomClosed, ...).
  virtual void OnJoinRoomFailed(JoinError /*error*/, std::string_view /*message*/) {}

  // This client made the room it is entering; OnJoinedRoom follows at once.
  virtual void OnCreatedRoom() {}
  // This client is in the room (also after a rejoin); currentRoom() and the players are set.
  virtual void OnJoinedRoom() {}
  virtual void OnLeftRoom() {}

  // Another player entered for the first time.
  virtual void OnPlayerEnteredRoom(const Player& /*newPlayer*/) {}
  // A player who had left as inactive is back as the same actor (not reported as entered).
  virtual void OnPlayerRejoinedRoom(const Player& /*player*/) {}
  // Another player left, for good or as inactive (player.isInactive()); reported once either way.
  virtual void OnPlayerLeftRoom(const Player& /*otherPlayer*/) {}
  virtual void OnMasterClientSwitched(const Player& /*newMaster*/) {}

  // Changed keys only; nil values were removed. Also for this client's own changes, once applied.
  virtual void OnPlayerPropertiesUpdate(const Player& /*player*/, const Properties& /*changed*/) {}
  virtual void OnRoomPropertiesUpdate(const Properties& /*changed*/) {}
};

}  // namespace engine::net
