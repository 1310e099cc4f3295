// The room protocol's messages: one struct per client operation and per server event.
//
// Every message travels as one msgpack map carrying the protocol version and the message type next to
// its fields (see codec.h). Client operations never name their sender: the server knows which peer a
// frame came from and stamps that actor on everything it relays, so there is no field a client could
// fill in to speak for someone else. Every server event carries the server's clock in milliseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/value.h"

namespace rooms::protocol {

// Raised whenever a change is not compatible with the peers of the version before; both ends must agree
// exactly. 2: position streams travel in batches (StreamBatch, StreamBatchUpdate); StreamUpdate is gone.
inline constexpr std::uint32_t kProtocolVersion = 2;

// Stable wire codes. Client operations are below 64, server events from 64 up; never renumber, and never
// give a retired code (77, the single StreamUpdate of version 1) a new meaning.
enum class MessageType : std::uint8_t {
  kConnect = 1,
  kSetNickName = 2,
  kSetPlayerProperties = 3,
  kCreateRoom = 4,
  kJoinRoom = 5,
  kJoinOrCreateRoom = 6,
  kJoinRandomRoom = 7,
  kLeaveRoom = 8,
  kRejoinRoom = 9,
  kSetRoomProperties = 10,
  kRemoteCall = 11,
  kInstantiate = 12,
  kDestroyObject = 13,
  kTransferOwnership = 14,
  kStreamTransform = 15,
  kPing = 16,
  kStreamBatch = 17,

  kWelcome = 64,
  kRoomEntered = 65,
  kJoinFailed = 66,
  kLeftRoom = 67,
  kPlayerEntered = 68,
  kPlayerLeft = 69,
  kMasterChanged = 70,
  kPlayerPropertiesChanged = 71,
  kRoomPropertiesChanged = 72,
  kRelayedCall = 73,
  kInstantiated = 74,
  kObjectDestroyed = 75,
  kOwnershipChanged = 76,
  kPong = 78,
  kServerError = 79,
  kDisconnectNotice = 80,
  kStreamBatchUpdate = 81,
};

// The two transport channels: operations, calls, creations, ownership and properties go reliable and
// ordered; position streaming goes unreliable and sequenced (a late update is dropped, never replayed).
enum class Channel : std::uint8_t { kReliable = 0, kUnreliable = 1 };
inline constexpr int kChannelCount = 2;

// Who a remote call is for. kAll and kOthers reach the same remote peers: with kAll the sender runs the
// handler itself, at once, so the server never echoes a call back to the peer that sent it.
enum class Target : std::uint8_t { kAll = 0, kOthers = 1, kActor = 2 };

enum class JoinOperation : std::uint8_t {
  kCreate = 0,
  kJoin = 1,
  kJoinOrCreate = 2,
  kJoinRandom = 3,
  kRejoin = 4
};

enum class JoinError : std::uint8_t {
  kNoRandomRoom = 1,  // no visible, open, not-full room with the expected capacity
  kRoomNotFound = 2,
  kRoomFull = 3,
  kRoomClosed = 4,
  kNameExists = 5,      // create with a name already taken
  kLimitReached = 6,    // the server holds as many rooms, or as much room state, as its settings allow
  kInvalidRequest = 7,  // a name or option outside what the server accepts
  kAlreadyInRoom = 8,
  kRejoinRefused = 9,  // no inactive actor with that number and token (or its time-to-live ran out)
  // Joins by name from this connection, its address or its network are refused for a while: too many
  // names tried there failed. Decided before the name is looked up, so it says nothing of the room.
  kTooManyAttempts = 10,
  // A room name could not be claimed across the service's fleet (its shared store is unreachable):
  // nobody can tell whether another service holds it, so no room is made under it for now.
  kUnavailable = 11,
};

// Failures of operations other than entering a room. The connection stays up.
enum class ErrorCode : std::uint8_t {
  kNotConnected = 1,  // an operation before Connect
  kAlreadyConnected = 2,
  kNotInRoom = 3,
  kPropertyMismatch = 4,  // compare-and-set: an expected value differed
  kUnknownView = 5,
  kNotOwner = 6,
  kViewIdInUse = 7,
  kInvalidTarget = 8,
  kInvalidRequest = 9,
  kLimitReached = 10,
};

// Why a connection ended. The server sends the first group in a DisconnectNotice (and as the transport's
// disconnect data); the last group is never sent, it names what a client end observes on its own.
enum class DisconnectCause : std::uint8_t {
  kNone = 0,
  kServerShutdown = 1,
  kMalformedMessage = 2,
  kMessageTooLarge = 3,
  kProtocolMismatch = 4,
  kProtocolViolation = 5,  // a well-formed message a client may not send (a server event, for example)
  kMessageRateExceeded = 6,
  kServerFull = 7,
  kHandshakeTimeout = 8,
  kRejoinedElsewhere = 9,  // the same actor rejoined from another connection
  kInvalidApplication = 10,
  kIdleTimeout = 11,         // sent nothing for the server's idle timeout
  kTooManyFailedJoins = 12,  // too many failed joins or creations by name (guessing room codes)
  kMadeWay = 13,  // it had been in no room longest of its address's (or its host's), and a newcomer came

  kTimeout = 32,         // client end: the peer stopped answering
  kConnectFailed = 33,   // client end: the server could not be reached
  kClosedByClient = 34,  // client end: the local side disconnected
};

// The first group: what a server may name when it closes a connection. A client reading the transport's
// disconnect data (outside input) takes anything else as a lost link. Extend it with the group.
constexpr bool IsServerCause(DisconnectCause cause) {
  return cause >= DisconnectCause::kServerShutdown && cause <= DisconnectCause::kMadeWay;
}

// ---------------------------------------------------------------------------------------------------
// Shared records

// Options of a new room. Zero max players means the server's maximum; times-to-live are clamped to the
// server's maximum and reported back, as applied, in RoomEntered.
struct RoomOptions {
  std::int32_t max_players = 0;
  bool visible = true;
  bool open = true;
  std::int64_t empty_room_ttl_ms = 0;  // how long a room with no active actor is kept
  std::int64_t player_ttl_ms = 0;      // how long an inactive actor keeps its number; 0: leaving is for good
  PropertyMap properties;
  friend bool operator==(const RoomOptions&, const RoomOptions&) = default;
};

struct RoomInfo {
  std::string name;
  std::int32_t max_players = 0;
  bool visible = true;
  bool open = true;
  std::int64_t empty_room_ttl_ms = 0;
  std::int64_t player_ttl_ms = 0;
  PropertyMap properties;
  friend bool operator==(const RoomInfo&, const RoomInfo&) = default;
};

struct ActorInfo {
  std::int32_t actor = 0;
  std::string nick_name;
  PropertyMap properties;
  bool inactive = false;
  friend bool operator==(const ActorInfo&, const ActorInfo&) = default;
};

// A networked object as the room caches it. Its views start out owned by the creator; later owners are
// listed separately (RoomEntered::view_owners) so a joiner sees the current state.
struct NetworkObject {
  std::int32_t creator = 0;
  std::string template_name;
  Vec3 position;
  Quat rotation;
  std::vector<std::int32_t> view_ids;  // the first one names the object (destroy)
  std::optional<std::vector<Value>> data;
  friend bool operator==(const NetworkObject&, const NetworkObject&) = default;
};

struct ViewOwner {
  std::int32_t view_id = 0;
  std::int32_t owner = 0;
  friend bool operator==(const ViewOwner&, const ViewOwner&) = default;
};

// One object's streamed pose. The sequence counts the owner's sends of this view; receivers keep the
// newest per view and sender and drop anything older.
struct StreamPose {
  std::int32_t view_id = 0;
  std::uint32_t sequence = 0;
  Vec3 position;
  Quat rotation;
  friend bool operator==(const StreamPose&, const StreamPose&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Client operations

// The first message on a connection. Rooms are matched only between equal application ids and versions,
// so two game versions never meet in one room.
struct Connect {
  static constexpr MessageType kType = MessageType::kConnect;
  std::string app_id;
  std::string app_version;
  friend bool operator==(const Connect&, const Connect&) = default;
};

struct SetNickName {
  static constexpr MessageType kType = MessageType::kSetNickName;
  std::string nick_name;
  friend bool operator==(const SetNickName&, const SetNickName&) = default;
};

// Always the sender's own properties; a nil value removes the key. Allowed before entering a room (kept
// with the connection and published on entry) and inside one (published at once).
struct SetPlayerProperties {
  static constexpr MessageType kType = MessageType::kSetPlayerProperties;
  PropertyMap properties;
  friend bool operator==(const SetPlayerProperties&, const SetPlayerProperties&) = default;
};

struct CreateRoom {
  static constexpr MessageType kType = MessageType::kCreateRoom;
  std::optional<std::string> name;  // absent: the server generates one
  RoomOptions options;
  friend bool operator==(const CreateRoom&, const CreateRoom&) = default;
};

struct JoinRoom {
  static constexpr MessageType kType = MessageType::kJoinRoom;
  std::string name;
  friend bool operator==(const JoinRoom&, const JoinRoom&) = default;
};

struct JoinOrCreateRoom {
  static constexpr MessageType kType = MessageType::kJoinOrCreateRoom;
  std::string name;
  RoomOptions options;  // used only when the room is created
  friend bool operator==(const JoinOrCreateRoom&, const JoinOrCreateRoom&) = default;
};

// With `create` the service decides in one step: it enters the oldest waiting room of that capacity or,
// when there is none, makes a room of these options and enters it (RoomEntered::created). Two players who
// search at once therefore always meet: whichever the service reads first makes the room the other
// joins. The options must make a room random matching can offer (visible, open, of that capacity).
struct JoinRandomRoom {
  static constexpr MessageType kType = MessageType::kJoinRandomRoom;
  std::int32_t expected_max_players = 0;  // 0: any capacity
  std::optional<RoomOptions> create = std::nullopt;
  friend bool operator==(const JoinRandomRoom&, const JoinRandomRoom&) = default;
};

struct LeaveRoom {
  static constexpr MessageType kType = MessageType::kLeaveRoom;
  bool inactive = false;  // keep the actor number for the room's player time-to-live
  friend bool operator==(const LeaveRoom&, const LeaveRoom&) = default;
};

// Re-enter a room as the same actor. The token is the one RoomEntered gave this actor; it is what stops
// a peer from taking over someone else's actor by guessing its number.
struct RejoinRoom {
  static constexpr MessageType kType = MessageType::kRejoinRoom;
  std::string name;
  std::int32_t actor = 0;
  std::string token;
  friend bool operator==(const RejoinRoom&, const RejoinRoom&) = default;
};

// Set room properties (nil removes) and optionally the visible and open flags, as one atomic change.
// When `expected` is present every listed key must currently hold that value (nil: must be absent) or
// nothing changes and the sender gets ServerError kPropertyMismatch. Keys in `stamp_server_time` are set
// to the server's clock (milliseconds) at the moment the change applies: a turn start both devices agree on.
struct SetRoomProperties {
  static constexpr MessageType kType = MessageType::kSetRoomProperties;
  PropertyMap properties;
  std::optional<PropertyMap> expected;
  std::vector<std::string> stamp_server_time;
  std::optional<bool> visible;
  std::optional<bool> open;
  friend bool operator==(const SetRoomProperties&, const SetRoomProperties&) = default;
};

struct RemoteCall {
  static constexpr MessageType kType = MessageType::kRemoteCall;
  std::int32_t view_id = 0;
  std::string method;
  Target target = Target::kAll;
  std::int32_t target_actor = 0;  // used with Target::kActor only
  std::vector<Value> args;
  friend bool operator==(const RemoteCall&, const RemoteCall&) = default;
};

// The creator is the sender and owns every view at first. View ids are chosen by the client and must not
// be in use in the room.
struct Instantiate {
  static constexpr MessageType kType = MessageType::kInstantiate;
  std::string template_name;
  Vec3 position;
  Quat rotation;
  std::vector<std::int32_t> view_ids;
  std::optional<std::vector<Value>> data;
  friend bool operator==(const Instantiate&, const Instantiate&) = default;
};

// Names the object by its first view id. Allowed to the owner of that view and to the master client.
struct DestroyObject {
  static constexpr MessageType kType = MessageType::kDestroyObject;
  std::int32_t view_id = 0;
  friend bool operator==(const DestroyObject&, const DestroyObject&) = default;
};

// Allowed to the view's current owner and to the master client; the new owner must be an actor of the room.
struct TransferOwnership {
  static constexpr MessageType kType = MessageType::kTransferOwnership;
  std::int32_t view_id = 0;
  std::int32_t new_owner = 0;
  friend bool operator==(const TransferOwnership&, const TransferOwnership&) = default;
};

// One pose on the unreliable channel; the service treats it as a batch of one. Clients send StreamBatch.
struct StreamTransform {
  static constexpr MessageType kType = MessageType::kStreamTransform;
  std::int32_t view_id = 0;
  std::uint32_t sequence = 0;
  Vec3 position;
  Quat rotation;
  friend bool operator==(const StreamTransform&, const StreamTransform&) = default;
};

// Every pose the sender has due in one frame, on the unreliable channel, so that many streamed objects
// cost one message against the rate limits instead of one each. The service relays the poses of views
// the sender controls, in order, and drops the others (a stale owner's, say, just after a hand-over).
// At most Limits::max_stream_poses poses; a sender with more, or with more than fit the frame size
// (MaxStreamPoses in codec.h), splits them over several batches.
struct StreamBatch {
  static constexpr MessageType kType = MessageType::kStreamBatch;
  std::vector<StreamPose> poses;
  friend bool operator==(const StreamBatch&, const StreamBatch&) = default;
};

// Time sync: the server answers with Pong carrying this value back and its own clock.
struct Ping {
  static constexpr MessageType kType = MessageType::kPing;
  std::int64_t client_time = 0;
  friend bool operator==(const Ping&, const Ping&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Server events

struct Welcome {
  static constexpr MessageType kType = MessageType::kWelcome;
  std::int64_t server_time = 0;
  friend bool operator==(const Welcome&, const Welcome&) = default;
};

struct RoomEntered {
  static constexpr MessageType kType = MessageType::kRoomEntered;
  std::int64_t server_time = 0;
  JoinOperation operation = JoinOperation::kJoin;
  bool created = false;  // this peer's operation created the room
  RoomInfo room;
  std::int32_t actor = 0;  // the local actor number
  std::int32_t master = 0;
  std::vector<ActorInfo> actors;       // everyone in the room, the local actor included, by number
  std::vector<NetworkObject> objects;  // cached creations in creation order
  // Every view whose owner is not its object's creator, then the scene views (present on every device,
  // never created over the network) whose ownership was transferred, by view id.
  std::vector<ViewOwner> view_owners;
  std::string rejoin_token;  // keep it private: it lets this actor rejoin after a disconnect
  friend bool operator==(const RoomEntered&, const RoomEntered&) = default;
};

struct JoinFailed {
  static constexpr MessageType kType = MessageType::kJoinFailed;
  std::int64_t server_time = 0;
  JoinOperation operation = JoinOperation::kJoin;
  JoinError code = JoinError::kRoomNotFound;
  std::string room_name;
  friend bool operator==(const JoinFailed&, const JoinFailed&) = default;
};

struct LeftRoom {
  static constexpr MessageType kType = MessageType::kLeftRoom;
  std::int64_t server_time = 0;
  friend bool operator==(const LeftRoom&, const LeftRoom&) = default;
};

struct PlayerEntered {
  static constexpr MessageType kType = MessageType::kPlayerEntered;
  std::int64_t server_time = 0;
  ActorInfo actor;
  bool rejoined = false;
  friend bool operator==(const PlayerEntered&, const PlayerEntered&) = default;
};

struct PlayerLeft {
  static constexpr MessageType kType = MessageType::kPlayerLeft;
  std::int64_t server_time = 0;
  std::int32_t actor = 0;
  bool inactive = false;  // the actor may still rejoin; a later PlayerLeft without it means gone for good
  friend bool operator==(const PlayerLeft&, const PlayerLeft&) = default;
};

struct MasterChanged {
  static constexpr MessageType kType = MessageType::kMasterChanged;
  std::int64_t server_time = 0;
  std::int32_t master = 0;  // 0 while no actor is active
  friend bool operator==(const MasterChanged&, const MasterChanged&) = default;
};

// Sent to everyone in the room, the actor itself included.
struct PlayerPropertiesChanged {
  static constexpr MessageType kType = MessageType::kPlayerPropertiesChanged;
  std::int64_t server_time = 0;
  std::int32_t actor = 0;
  std::optional<std::string> nick_name;
  PropertyMap properties;  // the changed keys only; nil means removed
  friend bool operator==(const PlayerPropertiesChanged&, const PlayerPropertiesChanged&) = default;
};

// Sent to everyone in the room, the sender included, so the applied (and server-stamped) values reach all.
struct RoomPropertiesChanged {
  static constexpr MessageType kType = MessageType::kRoomPropertiesChanged;
  std::int64_t server_time = 0;
  std::int32_t sender = 0;
  PropertyMap properties;
  std::optional<bool> visible;
  std::optional<bool> open;
  friend bool operator==(const RoomPropertiesChanged&, const RoomPropertiesChanged&) = default;
};

struct RelayedCall {
  static constexpr MessageType kType = MessageType::kRelayedCall;
  std::int64_t server_time = 0;
  std::int32_t sender = 0;  // stamped by the server
  std::int32_t view_id = 0;
  std::string method;
  std::vector<Value> args;
  friend bool operator==(const RelayedCall&, const RelayedCall&) = default;
};

struct Instantiated {
  static constexpr MessageType kType = MessageType::kInstantiated;
  std::int64_t server_time = 0;
  NetworkObject object;
  friend bool operator==(const Instantiated&, const Instantiated&) = default;
};

struct ObjectDestroyed {
  static constexpr MessageType kType = MessageType::kObjectDestroyed;
  std::int64_t server_time = 0;
  std::int32_t sender = 0;
  std::int32_t view_id = 0;
  friend bool operator==(const ObjectDestroyed&, const ObjectDestroyed&) = default;
};

// sender 0: the server moved the view itself (its owner left the room for good).
struct OwnershipChanged {
  static constexpr MessageType kType = MessageType::kOwnershipChanged;
  std::int64_t server_time = 0;
  std::int32_t sender = 0;
  std::int32_t view_id = 0;
  std::int32_t owner = 0;
  friend bool operator==(const OwnershipChanged&, const OwnershipChanged&) = default;
};

// The accepted poses of one StreamBatch (or StreamTransform), in the sender's order; never empty.
struct StreamBatchUpdate {
  static constexpr MessageType kType = MessageType::kStreamBatchUpdate;
  std::int64_t server_time = 0;
  std::int32_t sender = 0;  // stamped by the server
  std::vector<StreamPose> poses;
  friend bool operator==(const StreamBatchUpdate&, const StreamBatchUpdate&) = default;
};

struct Pong {
  static constexpr MessageType kType = MessageType::kPong;
  std::int64_t server_time = 0;
  std::int64_t client_time = 0;
  friend bool operator==(const Pong&, const Pong&) = default;
};

struct ServerError {
  static constexpr MessageType kType = MessageType::kServerError;
  std::int64_t server_time = 0;
  MessageType operation = MessageType::kConnect;  // the operation that failed
  ErrorCode code = ErrorCode::kInvalidRequest;
  std::string detail;  // for logs; clients must act on `code` only
  friend bool operator==(const ServerError&, const ServerError&) = default;
};

// The last message on a connection the server closes.
struct DisconnectNotice {
  static constexpr MessageType kType = MessageType::kDisconnectNotice;
  std::int64_t server_time = 0;
  DisconnectCause cause = DisconnectCause::kNone;
  friend bool operator==(const DisconnectNotice&, const DisconnectNotice&) = default;
};

using Message =
    std::variant<Connect, SetNickName, SetPlayerProperties, CreateRoom, JoinRoom, JoinOrCreateRoom,
                 JoinRandomRoom, LeaveRoom, RejoinRoom, SetRoomProperties, RemoteCall, Instantiate,
                 DestroyObject, TransferOwnership, StreamTransform, Ping, StreamBatch, Welcome, RoomEntered,
                 JoinFailed, LeftRoom, PlayerEntered, PlayerLeft, MasterChanged, PlayerPropertiesChanged,
                 RoomPropertiesChanged, RelayedCall, Instantiated, ObjectDestroyed, OwnershipChanged, Pong,
                 ServerError, DisconnectNotice, StreamBatchUpdate>;

MessageType TypeOf(const Message& message);
constexpr bool IsClientOperation(MessageType type) {
  return static_cast<std::uint8_t>(type) < 64;
}
// The channel a message belongs on; senders use it, so both transports agree.
Channel ChannelFor(MessageType type);
inline Channel ChannelFor(const Message& message) {
  return ChannelFor(TypeOf(message));
}

// Stable names for logs and for the disconnect panel ("MessageRateExceeded", ...).
std::string_view Name(MessageType type);
std::string_view Name(DisconnectCause cause);
std::string_view Name(JoinError code);
std::string_view Name(ErrorCode code);

}  // namespace rooms::protocol
