#pragma once
// Why a connection ended and why a room could not be entered, with the words the game shows for them
// (the disconnect panel's `errorText` shows ToString(cause)).

#include <string_view>

namespace engine::net {

enum class DisconnectCause {
  kNone,
  // Named by the service when it closes the connection.
  kServerShutdown,
  kMalformedMessage,
  kMessageTooLarge,
  kProtocolMismatch,
  kProtocolViolation,
  kMessageRateExceeded,
  kServerFull,
  kHandshakeTimeout,
  kRejoinedElsewhere,  // the same player rejoined the room from another connection
  kInvalidApplication,
  // Seen by this end.
  kTimeout,         // the service stopped answering within the disconnect timeout
  kConnectFailed,   // the service could not be reached (or its address setting is not HOST:PORT)
  kClosedByClient,  // Disconnect() was called
};

enum class JoinError {
  kNoRandomRoom,  // no visible, open, not-full room with the expected capacity
  kRoomNotFound,
  kRoomFull,
  kRoomClosed,
  kNameExists,
  kLimitReached,  // the service holds as many rooms as it allows
  kInvalidRequest,
  kAlreadyInRoom,
  kRejoinRefused,  // the player's place in the room has expired (or was never there)
};

// One word each, stable: "Timeout", "ServerShutdown", "RoomClosed", ...
std::string_view ToString(DisconnectCause cause);
std::string_view ToString(JoinError error);

}  // namespace engine::net
