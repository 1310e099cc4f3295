/*
 * Answers questions about a message without touching its contents: which type it has, which
 * channel that type travels on, and what to call a type or code in text. TypeOf turns the variant
 * into a MessageType, which ChannelFor and the first Name take, so a StreamBatch gives
 * kStreamBatch, then kUnreliable and "StreamBatch". The functions share no state, and the names
 * are string literals, so a returned view stays valid for the life of the program.
 */
#include "protocol/message.h"

namespace rooms::protocol {

MessageType TypeOf(const Message& message) {
  // The lambda is compiled once for each alternative, so every message struct needs a kType, and
  // all of them must have the same type. An alternative without one fails to compile here. The tag
  // is read from the struct, not from the variant index, so reordering the alternatives does not
  // change the result.
  return std::visit([](const auto& body) { return body.kType; }, message);
}

Channel ChannelFor(MessageType type) {
  switch (type) {
    // Each pose carries its own sequence number, on its own or in a batch, which gives a receiver
    // the means to tell an old one from a newer one when datagrams are lost or overtake each
    // other.
    case MessageType::kStreamTransform:
    case MessageType::kStreamBatch:
    case MessageType::kStreamBatchUpdate:
      return Channel::kUnreliable;
    // A type added without a case lands here and is sent reliably. Only a message that can bear
    // being lost belongs in the list above.
    default:
      return Channel::kReliable;
  }
}

std::string_view Name(MessageType type) {
  switch (type) {
    case MessageType::kConnect:
      return "Connect";
    case MessageType::kSetNickName:
      return "SetNickName";
    case MessageType::kSetPlayerProperties:
      return "SetPlayerProperties";
    case MessageType::kCreateRoom:
      return "CreateRoom";
    case MessageType::kJoinRoom:
      return "JoinRoom";
    case MessageType::kJoinOrCreateRoom:
      return "JoinOrCreateRoom";
    case MessageType::kJoinRandomRoom:
      return "JoinRandomRoom";
    case MessageType::kLeaveRoom:
      return "LeaveRoom";
    case MessageType::kRejoinRoom:
      return "RejoinRoom";
    case MessageType::kSetRoomProperties:
      return "SetRoomProperties";
    case MessageType::kRemoteCall:
      return "RemoteCall";
    case MessageType::kInstantiate:
      return "Instantiate";
    case MessageType::kDestroyObject:
      return "DestroyObject";
    case MessageType::kTransferOwnership:
      return "TransferOwnership";
    case MessageType::kStreamTransform:
      return "StreamTransform";
    case MessageType::kPing:
      return "Ping";
    case MessageType::kStreamBatch:
      return "StreamBatch";
    case MessageType::kWelcome:
      return "Welcome";
    case MessageType::kRoomEntered:
      return "RoomEntered";
    case MessageType::kJoinFailed:
      return "JoinFailed";
    case MessageType::kLeftRoom:
      return "LeftRoom";
    case MessageType::kPlayerEntered:
      return "PlayerEntered";
    case MessageType::kPlayerLeft:
      return "PlayerLeft";
    case MessageType::kMasterChanged:
      return "MasterChanged";
    case MessageType::kPlayerPropertiesChanged:
      return "PlayerPropertiesChanged";
    case MessageType::kRoomPropertiesChanged:
      return "RoomPropertiesChanged";
    case MessageType::kRelayedCall:
      return "RelayedCall";
    case MessageType::kInstantiated:
      return "Instantiated";
    case MessageType::kObjectDestroyed:
      return "ObjectDestroyed";
    case MessageType::kOwnershipChanged:
      return "OwnershipChanged";
    case MessageType::kPong:
      return "Pong";
    case MessageType::kServerError:
      return "ServerError";
    case MessageType::kDisconnectNotice:
      return "DisconnectNotice";
    case MessageType::kStreamBatchUpdate:
      return "StreamBatchUpdate";
  }
  // Reached by a value that matches no case, such as an integer cast to the enum. The switch has
  // no default label, so a compiler with switch warnings on can point out an enumerator that was
  // added without a name.
  return "Unknown";
}

std::string_view Name(DisconnectCause cause) {
  switch (cause) {
    // The absence of a cause has its own text, so "None" is a known value and "Unknown" one that
    // has no case here.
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
    case DisconnectCause::kIdleTimeout:
      return "IdleTimeout";
    case DisconnectCause::kTooManyFailedJoins:
      return "TooManyFailedJoins";
    case DisconnectCause::kMadeWay:
      return "MadeWay";
    case DisconnectCause::kTimeout:
      return "Timeout";
    case DisconnectCause::kConnectFailed:
      return "ConnectFailed";
    case DisconnectCause::kClosedByClient:
      return "ClosedByClient";
  }
  return "Unknown";
}

// LimitReached and InvalidRequest are also names of an ErrorCode, so the text alone does not tell
// which enum a value came from. Anything that prints it should say which kind of failure it
// reports.
std::string_view Name(JoinError code) {
  switch (code) {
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
    case JoinError::kTooManyAttempts:
      return "TooManyAttempts";
    case JoinError::kUnavailable:
      return "Unavailable";
  }
  return "Unknown";
}

// A separate overload for the codes that are not about joining; the argument's enum type picks it,
// so a raw integer has to be cast to the right enum first.
std::string_view Name(ErrorCode code) {
  switch (code) {
    case ErrorCode::kNotConnected:
      return "NotConnected";
    case ErrorCode::kAlreadyConnected:
      return "AlreadyConnected";
    case ErrorCode::kNotInRoom:
      return "NotInRoom";
    case ErrorCode::kPropertyMismatch:
      return "PropertyMismatch";
    case ErrorCode::kUnknownView:
      return "UnknownView";
    case ErrorCode::kNotOwner:
      return "NotOwner";
    case ErrorCode::kViewIdInUse:
      return "ViewIdInUse";
    case ErrorCode::kInvalidTarget:
      return "InvalidTarget";
    case ErrorCode::kInvalidRequest:
      return "InvalidRequest";
    case ErrorCode::kLimitReached:
      return "LimitReached";
  }
  return "Unknown";
}

}  // namespace rooms::protocol
