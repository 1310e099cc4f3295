#pragma once
// Why a connection ended and why a room could not be entered: the room protocol's own enums, so the
// client, the service and the transport share one list and one set of names. The disconnect panel's
// `errorText` shows ToString(cause).

#include <string_view>

#include "protocol/message.h"

namespace engine::net {

// Named by the service when it closes the connection (kServerShutdown ... kMadeWay), or seen
// by this end: kTimeout (the service stopped answering within the disconnect timeout), kConnectFailed
// (it could not be reached, or its address setting is not HOST:PORT), kClosedByClient (Disconnect()).
using DisconnectCause = rooms::protocol::DisconnectCause;

// kNoRandomRoom (no visible, open, not-full room with the expected capacity), kRoomNotFound, kRoomFull,
// kRoomClosed, kNameExists, kLimitReached (the service holds as many rooms as it allows),
// kInvalidRequest, kAlreadyInRoom, kRejoinRefused (the player's place in the room has expired).
using JoinError = rooms::protocol::JoinError;

// One word each, stable: "Timeout", "ServerShutdown", "RoomClosed", ...
inline std::string_view ToString(DisconnectCause cause) {
  return rooms::protocol::Name(cause);
}
inline std::string_view ToString(JoinError error) {
  return rooms::protocol::Name(error);
}

}  // namespace engine::net
