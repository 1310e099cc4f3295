#pragma once
// The room client of one device: its connection to the room service, the room it is in, its players,
// the networked objects and views, remote calls, and the estimate of the service's clock.
//
// One per device, as a Subsystem: everything happens on the device's main loop. Messages from the
// service are handled in PollEvents, at the start of a frame, in arrival order: reports go to the
// components implementing NetworkCallbacks, remote calls to their views' handlers. What the device
// sends is handed to the transport at the end of the frame (Draw), position streams included.
//
// Connection life:
//   kDisconnected --ConnectUsingSettings--> kConnecting --(transport up)--> kAuthenticating
//   --(accepted: OnConnectedToMaster)--> kConnectedToMaster --Join...--> kJoining
//   --(OnJoinedRoom)--> kJoined --LeaveRoom--> kLeaving --(OnLeftRoom)--> kConnectedToMaster
// and from any state back to kDisconnected, with OnDisconnected(cause), when the connection ends.
// A failed join (OnJoin...Failed) goes back to kConnectedToMaster. Operations that do not fit the
// current state return false and log why; nothing is queued behind them.
//
// Offline mode (SetOfflineMode) needs no service: the client reads as connected, any room operation
// enters a local room with the local player as actor 1 and master, Instantiate creates locally, calls
// to all and to oneself run locally, and the turn manager runs on the device's own clock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/subsystem.h"
#include "platform/multiplayer/client_parameters.h"
#include "platform/multiplayer/connection_settings.h"
#include "platform/multiplayer/link.h"
#include "platform/multiplayer/network_errors.h"
#include "platform/multiplayer/player.h"
#include "platform/multiplayer/properties.h"
#include "platform/multiplayer/room.h"
#include "platform/multiplayer/room_options.h"
#include "platform/multiplayer/rpc.h"

namespace engine {
class Device;
class GameObject;
class Logger;
}  // namespace engine

namespace engine::net {

class NetworkCallbacks;
class NetworkView;
class TransformStreamer;
namespace detail {
struct PlayerState;
}
namespace internal {
class DirectoryLookup;
struct DirectoryAnswer;
class ServerClock;
class SendPacer;
}  // namespace internal

// What a match asks a fleet's directory for: a random opponent, a new private room, or the room of a
// code a friend made.
struct ServiceRoute {
  enum class Purpose { kRandom, kCreate, kJoin };
  Purpose purpose = Purpose::kRandom;
  std::string code;  // kJoin only
};

enum class ClientState {
  kDisconnected,
  kConnecting,      // the transport is connecting
  kAuthenticating,  // connected; waiting for the service to accept the application id and version
  kConnectedToMaster,
  kJoining,
  kJoined,
  kLeaving,
};
std::string_view ToString(ClientState state);

class NetworkClient final : public Subsystem {
 public:
  // `linkFactory` makes the transport for each connection; the connection settings are read from the
  // device's profile store now.
  NetworkClient(Device& device, LinkFactory linkFactory);
  ~NetworkClient() override;
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  // The device's client; one over ENet is added when the device has none.
  static NetworkClient& Ensure(Device& device);
  static NetworkClient* Find(const Device& device);

  // Read at each connection.
  ConnectionSettings connectionSettings;
  ClientParameters parameters;

  // ---- connection
  // Connects to connectionSettings.serverAddress. False when not disconnected (or offline), or when the
  // transport cannot start; in that last case OnDisconnected(kConnectFailed) is reported too.
  bool ConnectUsingSettings();
  // With a fleet's directory (connectionSettings.directoryUrl): asks it which service serves `route`,
  // then connects there and reports OnConnectedToMaster as ConnectUsingSettings does. A client still
  // connected to the service the directory names reports OnConnectedToMaster at the next frame; one
  // connected to another service leaves it quietly first, so each match goes where the directory says.
  // A directory that does not answer (or knows no service) reports OnDisconnected(kConnectFailed).
  // Without a directory: ConnectUsingSettings, or OnConnectedToMaster at the next frame when connected.
  // False, with nothing reported, when offline or busy connecting, joining or leaving.
  bool ConnectFor(const ServiceRoute& route);
  bool usesDirectory() const { return !connectionSettings.directoryUrl.empty(); }
  // HOST:PORT of the service this client connects (or last connected) to.
  std::string serviceAddress() const { return ServiceAddress(); }
  // Ends the connection now; OnDisconnected(kClosedByClient) is reported at the next frame.
  void Disconnect();
  // After a disconnect: connects again with the same settings.
  bool Reconnect();
  // After a disconnect from a room: connects again and rejoins that room as the same actor. Reports
  // OnJoinedRoom, or OnJoinRoomFailed(kRejoinRefused) when the room no longer keeps the player.
  bool ReconnectAndRejoin();

  ClientState state() const { return state_; }
  // Connected to the service and accepted (in a room or not), or in offline mode.
  bool isConnected() const;
  // Connected and not in the middle of entering or leaving a room.
  bool isConnectedAndReady() const;
  bool inRoom() const { return state_ == ClientState::kJoined; }

  bool offlineMode() const { return offline_; }
  // Only while disconnected (false otherwise). Switching it on reports OnConnectedToMaster at the next
  // frame; switching it off leaves the offline room without reports.
  bool SetOfflineMode(bool offline);

  // ---- the local player
  const Player& localPlayer() const { return localHandle_; }
  // Kept with the connection and published to the room; may be set before connecting.
  void SetNickName(std::string_view nickName);
  // Changes (nil removes) the local player's custom properties. Set before joining, they are in place
  // when the room is entered, so the other devices find them at once.
  void SetLocalPlayerProperties(const Properties& changes);

  // ---- matchmaking: each needs isConnectedAndReady() and not inRoom()
  bool JoinRandomRoom(int expectedMaxPlayers = 0);
  // The same, except that the service makes a room of `options` and enters it when it finds none, in the
  // same step (OnCreatedRoom, then OnJoinedRoom): two clients that search at once meet in one room
  // instead of each making its own after a miss. The options must be visible, open and of that capacity.
  bool JoinRandomOrCreateRoom(int expectedMaxPlayers, const RoomOptions& options);
  // An empty name lets the service pick one.
  bool CreateRoom(std::string_view name, const RoomOptions& options = {});
  bool JoinOrCreateRoom(std::string_view name, const RoomOptions& options = {});
  bool JoinRoom(std::string_view name);
  // Back into the room this client was last in, as the same actor.
  bool RejoinRoom(std::string_view name);
  // With `becomeInactive` the player keeps its actor number for the room's player time-to-live.
  bool LeaveRoom(bool becomeInactive = true);

  // ---- the room
  Room* currentRoom() { return room_.get(); }
  const Room* currentRoom() const { return room_.get(); }
  Player masterClient() const;
  bool isMasterClient() const;
  // Everyone in the room, the local player included, by actor number; inactive players too.
  std::vector<Player> players() const;
  std::vector<Player> otherPlayers() const;
  // A player of the room by actor number; an empty handle when unknown.
  Player GetPlayer(int actorNumber) const;

  // ---- networked objects
  // Creates an instance of a registered template on every device of the room, owned by the local
  // player. View ids go to the template's NetworkViews in a fixed order (the root's first, in component
  // order, then its children's depth first), so each device's copy gets the same ids. Returns the local
  // instance, or null (with a log line) when not in a room (nor offline), the template is unknown or
  // has no NetworkView. The template is built with its root inactive and woken once the views have
  // their ids, so its builder must leave the root's active flag alone.
  GameObject* Instantiate(std::string_view templateName, const glm::vec3& position,
                          const glm::quat& rotation = glm::quat(1, 0, 0, 0));
  // Destroys a networked object on every device. Allowed to the owner of its first view and to the
  // master client.
  bool Destroy(GameObject& object);
  NetworkView* FindView(int viewId) const;

  // ---- the service's clock, estimated from round trips (the device's own clock when offline)
  std::int64_t serverTimestampMs() const;
  double serverTime() const;  // seconds
  // The best round trip of the recent samples; 0 before the first.
  std::chrono::microseconds roundTripTime() const;

  void PollEvents(Device& device) override;
  void Draw(Device& device) override;

 private:
  friend class NetworkView;
  friend class TransformStreamer;
  friend class Room;

  struct Instantiated {
    Ref<GameObject> root;
    std::vector<int> viewIds;
    std::string room;
  };
  struct LastRoom {
    std::string name;
    int actor = 0;
    std::string token;  // lets this actor rejoin: never logged
  };
  using Report = std::function<void(NetworkCallbacks&)>;

  // Connection and sending.
  bool StartLink();
  // The service this client connects to: the directory's last answer, or the stored address.
  std::string ServiceAddress() const;
  void StartLookup(const ServiceRoute& route);
  void FinishLookup(const internal::DirectoryAnswer& answer);
  // The service ended the connection (its notice, or the transport's close): tries the next port when
  // a full host turned this client away before accepting it, or reports the loss.
  void EndConnection(DisconnectCause cause);
  bool TryNextPort();
  void HandleLinkEvent(Link::Event event);
  void HandleFrame(std::span<const std::uint8_t> frame);
  // `deferReport`: the loss is this client's own doing, reported at the next frame.
  void LoseConnection(DisconnectCause cause, bool deferReport);
  bool Send(const rooms::protocol::Message& message);
  bool SendStream(const rooms::protocol::StreamBatch& batch);
  void SendStreams();
  bool CanEnterRoom(std::string_view operation) const;
  bool StartJoin(const rooms::protocol::Message& message);
  void SendHello();
  std::chrono::microseconds LinkNow() const;

  // Messages from the service.
  void Handle(const rooms::protocol::Welcome& message);
  void Handle(const rooms::protocol::RoomEntered& message);
  void Handle(const rooms::protocol::JoinFailed& message);
  void Handle(const rooms::protocol::LeftRoom& message);
  void Handle(const rooms::protocol::PlayerEntered& message);
  void Handle(const rooms::protocol::PlayerLeft& message);
  void Handle(const rooms::protocol::MasterChanged& message);
  void Handle(const rooms::protocol::PlayerPropertiesChanged& message);
  void Handle(const rooms::protocol::RoomPropertiesChanged& message);
  void Handle(const rooms::protocol::RelayedCall& message);
  void Handle(const rooms::protocol::Instantiated& message);
  void Handle(const rooms::protocol::ObjectDestroyed& message);
  void Handle(const rooms::protocol::OwnershipChanged& message);
  void Handle(const rooms::protocol::StreamBatchUpdate& message);
  void ApplyPose(int sender, const rooms::protocol::StreamPose& pose);
  void Handle(const rooms::protocol::Pong& message);
  void Handle(const rooms::protocol::ServerError& message);
  void Handle(const rooms::protocol::DisconnectNotice& message);
  void LeaveRoomState(bool keepObjects);

  // Reports.
  void Dispatch(const Report& report);
  void Defer(Report report);

  // Players.
  std::shared_ptr<detail::PlayerState> Record(int actor) const;
  Player HandleFor(int actor) const;
  void SetMaster(int actor);
  int ActiveCount() const;

  // Views and objects.
  void RegisterSceneView(NetworkView& view);
  void Forget(NetworkView& view);
  int OwnerOf(const NetworkView& view) const;
  bool IsMine(const NetworkView& view) const;
  bool Transfer(NetworkView& view, int actor);
  bool SendRpc(NetworkView& view, std::string_view method, RpcTarget target, int actor,
               const std::vector<RpcArg>& args);
  int AllocateViewId();
  GameObject* Build(std::string_view templateName, const glm::vec3& position, const glm::quat& rotation,
                    int creator, std::vector<int> viewIds, std::int64_t serverTimeMs, bool allocate);
  void DestroyInstantiated(int firstViewId);
  void DestroyAllInstantiated();
  void ReconcileObjects(const rooms::protocol::RoomEntered& message);

  // Room properties.
  void SetRoomProperties(const Properties& changes, std::optional<Properties> expected,
                         std::vector<std::string> stampServerTime, std::optional<bool> visible,
                         std::optional<bool> open);

  // Offline.
  void EnterOfflineRoom(std::string name, const RoomOptions& options, bool created);

  Device& device_;
  LinkFactory linkFactory_;
  std::shared_ptr<Logger> log_;
  std::unique_ptr<Link> link_;
  ClientState state_ = ClientState::kDisconnected;
  bool offline_ = false;
  bool rejoinOnWelcome_ = false;
  int portOffset_ = 0;  // from the settings' port: a full host sends the client on to the next
  std::unique_ptr<internal::DirectoryLookup> lookup_;  // a question to the directory on its way
  std::optional<ServiceRoute> lastRoute_;              // what was last asked of the directory
  std::string routedAddress_;                          // the directory's last answer
  std::optional<LastRoom> lastRoom_;

  std::shared_ptr<detail::PlayerState> local_;
  Player localHandle_;
  std::unique_ptr<Room> room_;
  std::map<int, std::shared_ptr<detail::PlayerState>> actors_;  // the room's, the local one included
  int master_ = 0;

  std::unordered_map<int, NetworkView*> views_;
  std::set<int> unbuiltViewIds_;         // ids of cached objects this device could not build
  std::map<int, int> ownerChanges_;      // view id -> owner, where it is not the creator
  std::map<int, Instantiated> objects_;  // by first view id
  int nextViewSuffix_ = 1;

  std::unique_ptr<internal::ServerClock> clock_;
  std::unique_ptr<internal::SendPacer> pacer_;
  std::chrono::microseconds nextPing_{0};
  std::deque<Report> deferred_;
};

}  // namespace engine::net
