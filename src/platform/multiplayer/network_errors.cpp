/*
 * Turns the reason for a lost connection or a refused room entry into a fixed one-word name,
 * through two overloads picked by the enum's type. Each is a plain switch returning a view of a
 * string literal, so nothing is allocated and the result stays valid for the life of the program.
 * The text is the enumerator's name without its leading k.
 */
#include "platform/multiplayer/network_errors.h"

namespace engine::net {

std::string_view ToString(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::kNone:
      return "None";
    case DisconnectCause::kServerShutdown:
      return "ServerShutdown";
    case DisconnectCause::kMalformedMessage:
      return "MalformedMessage";
    case DisconnectCause::kMessageTooLarge:
      return "MessageTooLarge";
    case DisconnectCause::kProtocolMismatch:
      return "ProtocolMismatch";
    case DisconnectCause::kProtocolViolation:
      return "ProtocolViolation";
    case DisconnectCause::kMessageRateExceeded:
      return "MessageRateExceeded";
    case DisconnectCause::kServerFull:
      return "ServerFull";
    case DisconnectCause::kHandshakeTimeout:
      return "HandshakeTimeout";
    case DisconnectCause::kRejoinedElsewhere:
      return "RejoinedElsewhere";
    case DisconnectCause::kInvalidApplication:
      return "InvalidApplication";
    case DisconnectCause::kTimeout:
      return "Timeout";
    case DisconnectCause::kConnectFailed:
      return "ConnectFailed";
    case DisconnectCause::kClosedByClient:
      return "ClosedByClient";
  }
  // Reached by a value with no case above, such as a number cast to the enum. Leaving out a
  // default label lets the compiler warn about an enumerator the switch does not handle.
  return "Unknown";
}

std::string_view ToString(JoinError error) {
  switch (error) {
    case JoinError::kNoRandomRoom:
      return "NoRandomRoom";
    case JoinError::kRoomNotFound:
      return "RoomNotFound";
    case JoinError::kRoomFull:
      return "RoomFull";
    case JoinError::kRoomClosed:
      return "RoomClosed";
    case JoinError::kNameExists:
      return "NameExists";
    case JoinError::kLimitReached:
      return "LimitReached";
    case JoinError::kInvalidRequest:
      return "InvalidRequest";
    case JoinError::kAlreadyInRoom:
      return "AlreadyInRoom";
    case JoinError::kRejoinRefused:
      return "RejoinRefused";
  }
  return "Unknown";
}

}  // namespace engine::net
