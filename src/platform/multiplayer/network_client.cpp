/*
 * Holds a device's session with a room service: finding and connecting to one, entering and
 * leaving rooms, and keeping players, properties and networked objects in step with its messages.
 * PollEvents takes input: deferred reports, the directory's answer, then link events, whose frames
 * HandleFrame decodes for a Handle overload that updates the records and calls components through
 * Dispatch. Operations check state_, pass a message to Send and wait for the answer to arrive the
 * same way. Draw streams the poses that are due. Offline there is no link: the same calls act on a
 * local room and defer their reports.
 */
#include "platform/multiplayer/network_client.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/per_device.h"
#include "platform/log.h"
#include "platform/multiplayer/enet_link.h"
#include "platform/multiplayer/internal/directory_lookup.h"
#include "platform/multiplayer/internal/player_state.h"
#include "platform/multiplayer/internal/send_pacer.h"
#include "platform/multiplayer/internal/server_clock.h"
#include "platform/multiplayer/internal/wire.h"
#include "platform/multiplayer/network_callbacks.h"
#include "platform/multiplayer/network_instantiate.h"
#include "platform/multiplayer/network_view.h"
#include "platform/multiplayer/transform_streamer.h"
#include "protocol/codec.h"
#include "transport/endpoint.h"

namespace engine::net {

namespace protocol = rooms::protocol;
using Micros = std::chrono::microseconds;
using namespace std::chrono_literals;

namespace {

// Must not be 0, which stands for nobody here: no master, no creator, no actor to call.
constexpr int kOfflineActor = 1;
// Used when an offline room is entered without a name, as the random joins do by passing an empty
// one.
constexpr std::string_view kOfflineRoomName = "offline";
// What the service accepts per creation by default; a template with more views cannot be created.
constexpr std::size_t kMaxViewsPerObject = 64;
// A few pings in quick succession give the clock estimate a good sample early; then it is refreshed.
constexpr std::size_t kQuickPings = 5;
constexpr Micros kQuickPingInterval = 250ms;
constexpr Micros kPingInterval = 2s;
// A room service serves on consecutive ports, one ENet host each, and a host past its capacity turns
// new players away with kServerFull: the client then tries the next port, up to as many as a service
// opens.
constexpr int kMaxPorts = 64;

// `address` (HOST:PORT) with the port moved on by `offset`; unchanged when it does not parse (the link
// reports that itself) or the port would pass 65535.
std::string WithPortOffset(const std::string& address, int offset) {
  const std::optional<rooms::transport::Endpoint> endpoint = rooms::transport::ParseEndpoint(address);
  // Port 7000 with offset 3 becomes 7003; port 65534 with offset 2 stays as it is, because 65536
  // is no port.
  if (!endpoint || offset == 0 || endpoint->port + offset > 65535) return address;
  return endpoint->host + ":" + std::to_string(endpoint->port + offset);
}

// Needs the device's logger to have at least one sink, since the first is taken without a check.
// Further sinks of the device do not get the client's lines.
std::shared_ptr<Logger> MakeLogger(Device& device) {
  // Its own logger on the device's sink, so the client's level is set without touching the device's.
  auto logger = std::make_shared<Logger>(device.name() + ".net", device.logger()->sinks().front());
  return logger;
}

// Depth first: an object's own views, then those of its children in turn. Build pairs views with
// ids by their position in this list, so a template has to produce the same views in the same
// order on each device.
void CollectViews(GameObject& object, std::vector<NetworkView*>& out) {
  for (NetworkView* view : object.GetComponents<NetworkView>()) out.push_back(view);
  for (Transform* child : object.transform().children()) CollectViews(child->gameObject(), out);
}

// Lists the live components of an active subtree that implement Interface. The Ref kept beside
// each raw pointer lets the caller see that a component was destroyed before its turn, which the
// interface pointer alone could not tell.
template <class Interface>
void CollectInSubtree(GameObject& object, std::vector<std::pair<Ref<Component>, Interface*>>& out) {
  // Ends the descent as well: the children of an object that is inactive in the hierarchy are
  // inactive too.
  if (!object.activeInHierarchy()) return;
  for (const auto& component : object.components()) {
    if (!component->IsAlive()) continue;
    // A cast across to an interface that need not derive from Component, so it has to be resolved
    // at run time.
    if (auto* typed = dynamic_cast<Interface*>(component.get())) out.emplace_back(component.get(), typed);
  }
  for (Transform* child : object.transform().children()) CollectInSubtree(child->gameObject(), out);
}

std::string_view OperationName(protocol::JoinOperation operation) {
  switch (operation) {
    case protocol::JoinOperation::kCreate:
      return "creating room";
    case protocol::JoinOperation::kJoin:
      return "joining room";
    case protocol::JoinOperation::kJoinOrCreate:
      return "joining or creating room";
    case protocol::JoinOperation::kJoinRandom:
      return "joining a random room";
    case protocol::JoinOperation::kRejoin:
      return "rejoining room";
  }
  // Reached by a value with no case above. Leaving out a default lets the compiler warn when a new
  // enumerator is not handled.
  return "entering room";
}

bool AllFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool AllFinite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Covers the two broadcast targets; for a call to a single actor SendRpc sets kActor itself.
protocol::Target ToWire(RpcTarget target) {
  return target == RpcTarget::kAll ? protocol::Target::kAll : protocol::Target::kOthers;
}

}  // namespace

std::string_view ToString(ClientState state) {
  switch (state) {
    case ClientState::kDisconnected:
      return "Disconnected";
    case ClientState::kConnecting:
      return "Connecting";
    case ClientState::kAuthenticating:
      return "Authenticating";
    case ClientState::kConnectedToMaster:
      return "ConnectedToMaster";
    case ClientState::kJoining:
      return "Joining";
    case ClientState::kJoined:
      return "Joined";
    case ClientState::kLeaving:
      return "Leaving";
  }
  return "Unknown";
}

// ---------------------------------------------------------------------------------------------------
// Life

NetworkClient::NetworkClient(Device& device, LinkFactory linkFactory)
    : connectionSettings(ConnectionSettings::Load(device.prefs(), device.app())),
      device_(device),
      linkFactory_(std::move(linkFactory)),
      log_(MakeLogger(device)),
      local_(std::make_shared<detail::PlayerState>()),
      clock_(std::make_unique<internal::ServerClock>()),
      pacer_(std::make_unique<internal::SendPacer>()) {
  // This player's one record. On entering a room the same pointer goes into actors_, not a copy,
  // so comparing a record with local_ identifies this player and localHandle_ stays current.
  local_->isLocal = true;
  localHandle_ = Player(local_);
  // StartLink sets the level again, so a change to the parameters takes effect at the next
  // connection attempt.
  log_->set_level(parameters.logLevel);
}

NetworkClient::~NetworkClient() {
  // Views outliving the client (they cannot: objects die before subsystems) would call back into it.
  for (auto& [id, view] : views_) view->client_ = nullptr;
  // Close brings no event, and reports still deferred go with the client, so no OnDisconnected
  // follows from here.
  if (link_) link_->Close();
}

// An existing client is returned as it is, whatever link it uses. To run over something other than
// ENet, add a client with another factory before the first call.
NetworkClient& NetworkClient::Ensure(Device& device) {
  if (NetworkClient* client = device.GetSubsystem<NetworkClient>()) return *client;
  return device.AddSubsystem(std::make_unique<NetworkClient>(device, EnetLinkFactory()));
}

// Null when the device has no client; unlike Ensure it does not make one.
NetworkClient* NetworkClient::Find(const Device& device) {
  return device.GetSubsystem<NetworkClient>();
}

// ---------------------------------------------------------------------------------------------------
// Connection

bool NetworkClient::ConnectUsingSettings() {
  // True means an attempt is under way; OnConnectedToMaster or OnDisconnected tells how it ended.
  // A refusal by the checks here gives false and no report, while a link that cannot start gives
  // false and a deferred OnDisconnected.
  if (offline_) {
    log_->warn("ConnectUsingSettings: the client is in offline mode");
    return false;
  }
  if (state_ != ClientState::kDisconnected) {
    log_->warn("ConnectUsingSettings: already {}", ToString(state_));
    return false;
  }
  if (usesDirectory()) {
    // No purpose given: any service will do, and the least loaded is the one the fleet can best spare.
    StartLookup(ServiceRoute{ServiceRoute::Purpose::kCreate, {}});
    return true;
  }
  // The first attempt uses the configured port; TryNextPort counts up from there.
  portOffset_ = 0;
  return StartLink();
}

// The directory's last answer wins over the configured address once there is one. The port offset
// is not included: StartLink and the log lines add it.
std::string NetworkClient::ServiceAddress() const {
  return usesDirectory() && !routedAddress_.empty() ? routedAddress_ : connectionSettings.serverAddress;
}

// Gets a connection that suits the route. Without a directory the route has no influence, and a
// client that is already connected just hears OnConnectedToMaster again, so the caller can wait
// for the same report in both cases.
bool NetworkClient::ConnectFor(const ServiceRoute& route) {
  if (offline_) {
    log_->warn("ConnectFor: the client is in offline mode");
    return false;
  }
  if (!usesDirectory()) {
    if (isConnected()) {
      // Deferred so that the handler runs after this call has returned, as it would with a new
      // connection.
      Defer([](NetworkCallbacks& c) { c.OnConnectedToMaster(); });
      return true;
    }
    return ConnectUsingSettings();
  }
  // A client connected but outside a room may ask again, since the answer can send it to another
  // service. While joining, in a room or leaving it may not.
  if (lookup_ || (state_ != ClientState::kDisconnected && state_ != ClientState::kConnectedToMaster)) {
    log_->warn("ConnectFor: the client is {}", lookup_ ? "asking the directory already" : ToString(state_));
    return false;
  }
  StartLookup(route);
  return true;
}

// The purpose text is picked by the numeric value of the enum, so kPurposes has to keep the order
// of ServiceRoute::Purpose. The answer is collected by PollEvents, which passes it to
// FinishLookup.
void NetworkClient::StartLookup(const ServiceRoute& route) {
  static constexpr std::string_view kPurposes[] = {"random", "create", "join"};
  // Kept so that Reconnect can put the same question again.
  lastRoute_ = route;
  lookup_ = std::make_unique<internal::DirectoryLookup>(
      connectionSettings.directoryUrl, std::string(kPurposes[static_cast<int>(route.purpose)]),
      route.purpose == ServiceRoute::Purpose::kJoin ? route.code : std::string(), connectionSettings.appId,
      connectionSettings.appVersion);
  // A client with no connection reads as connecting while it asks; a connected one stays connected.
  if (state_ == ClientState::kDisconnected) state_ = ClientState::kConnecting;
  log_->info("asking the directory at {} for a room service", connectionSettings.directoryUrl);
}

void NetworkClient::FinishLookup(const internal::DirectoryAnswer& answer) {
  if (answer.address.empty()) {
    log_->warn("cannot find a room service: {}", answer.error);
    // A client that was connected while it asked gives up that connection too, and LoseConnection
    // makes the report. Without a link there is only the connecting state to take back.
    if (link_) {
      LoseConnection(DisconnectCause::kConnectFailed, /*deferReport=*/false);
    } else {
      state_ = ClientState::kDisconnected;
      Dispatch([](NetworkCallbacks& c) { c.OnDisconnected(DisconnectCause::kConnectFailed); });
    }
    return;
  }
  // Already at the service named, so the link stays. The port offset plays no part in the
  // comparison: a client that moved on to a later port of this service still counts as there. The
  // state is tested because a join may have begun since the question went out.
  if (link_ && answer.address == routedAddress_ && state_ == ClientState::kConnectedToMaster) {
    Dispatch([](NetworkCallbacks& c) { c.OnConnectedToMaster(); });
    return;
  }
  if (link_) {
    // Out of the last match's service without a report: nothing of it is lost to the player.
    link_->Close();
    link_.reset();
    LeaveRoomState(/*keepObjects=*/false);
  }
  // StartLink changes the state only on success. If it fails, the client has to read as
  // disconnected, or ConnectUsingSettings would refuse to try again.
  state_ = ClientState::kDisconnected;
  routedAddress_ = answer.address;
  portOffset_ = 0;
  StartLink();
}

// Makes a link to ServiceAddress() moved on by portOffset_, which each caller sets beforehand.
// True means connecting has begun and the result comes as a link event; on false link_ is empty
// again and OnDisconnected is deferred.
bool NetworkClient::StartLink() {
  log_->set_level(parameters.logLevel);
  LinkRequest request;
  request.serverAddress = WithPortOffset(ServiceAddress(), portOffset_);
  request.enetTimeouts = ToEnetPeerTimeouts(parameters);
  // Follows the mapped ENet maximum instead of the request's default, so a link that does not read
  // the ENet timeouts still obeys the client parameters.
  request.disconnectTimeout = std::chrono::milliseconds(request.enetTimeouts.maximumMs);
  request.log = log_;
  // Samples of an earlier connection were taken against that service's clock and must not mix with
  // those of this one.
  clock_->Reset();
  link_ = linkFactory_ ? linkFactory_(request) : nullptr;
  if (!link_ || !link_->Connect()) {
    link_.reset();
    // Left set, it would turn the next ordinary connection into a rejoin when its Welcome arrives.
    rejoinOnWelcome_ = false;
    log_->warn("cannot connect to the room service at {}", request.serverAddress);
    Defer([](NetworkCallbacks& c) { c.OnDisconnected(DisconnectCause::kConnectFailed); });
    return false;
  }
  // Started on the link's own clock, the one that Flush and TryStream are given through LinkNow.
  pacer_->Reset(parameters, link_->Now());
  state_ = ClientState::kConnecting;
  log_->info("connecting to the room service at {} as {} {}", request.serverAddress, connectionSettings.appId,
             connectionSettings.appVersion);
  return true;
}

// Stops a question to the directory, the connection, or both. The report is deferred in each case,
// so no handler runs inside the caller's call. With neither, as in offline mode, nothing happens.
void NetworkClient::Disconnect() {
  if (lookup_) {
    lookup_.reset();
    // With a link as well, the code below takes it down and makes the only report.
    if (!link_) {
      state_ = ClientState::kDisconnected;
      Defer([](NetworkCallbacks& c) { c.OnDisconnected(DisconnectCause::kClosedByClient); });
      return;
    }
  }
  if (!link_) return;
  LoseConnection(DisconnectCause::kClosedByClient, /*deferReport=*/true);
}

bool NetworkClient::Reconnect() {
  if (offline_ || state_ != ClientState::kDisconnected) {
    log_->warn("Reconnect: the client is {}", offline_ ? "offline" : ToString(state_));
    return false;
  }
  // The last service may be the one that went away: the directory names a live one.
  if (usesDirectory() && lastRoute_) {
    // Returns before the port offset is touched; FinishLookup sets it to 0 when the answer comes.
    StartLookup(*lastRoute_);
    return true;
  }
  portOffset_ = 0;
  return StartLink();
}

// Connects to the last address without asking the directory, which might name another service.
// Needs lastRoom_, which entering a room sets, a lost connection keeps and leaving for good
// clears.
bool NetworkClient::ReconnectAndRejoin() {
  if (!lastRoom_) {
    log_->warn("ReconnectAndRejoin: there is no room to go back to");
    return false;
  }
  if (offline_ || state_ != ClientState::kDisconnected) {
    log_->warn("ReconnectAndRejoin: the client is {}", offline_ ? "offline" : ToString(state_));
    return false;
  }
  // Makes the Welcome handler send RejoinRoom where it would otherwise report OnConnectedToMaster.
  // Set before StartLink, which clears it if the link cannot start.
  rejoinOnWelcome_ = true;
  portOffset_ = 0;
  return StartLink();
}

// Relies on the order in which ClientState is declared: joining, joined and leaving have to come
// after kConnectedToMaster, connecting and authenticating before it.
bool NetworkClient::isConnected() const {
  return offline_ || state_ >= ClientState::kConnectedToMaster;
}

// Joining and leaving are left out: an answer from the service is still on its way, and another
// room operation would be refused.
bool NetworkClient::isConnectedAndReady() const {
  return state_ == ClientState::kConnectedToMaster || state_ == ClientState::kJoined;
}

// Offline mode rests in kConnectedToMaster, so CanEnterRoom lets the same matchmaking calls
// through. Switching it off removes the room and the networked objects and makes no report.
bool NetworkClient::SetOfflineMode(bool offline) {
  if (offline == offline_) return true;
  if (offline) {
    if (state_ != ClientState::kDisconnected) {
      log_->warn("SetOfflineMode: disconnect first (the client is {})", ToString(state_));
      return false;
    }
    offline_ = true;
    state_ = ClientState::kConnectedToMaster;
    Defer([](NetworkCallbacks& c) { c.OnConnectedToMaster(); });
    return true;
  }
  LeaveRoomState(/*keepObjects=*/false);
  offline_ = false;
  state_ = ClientState::kDisconnected;
  return true;
}

// Runs once a frame in a fixed order: deferred reports, the directory's answer, link events, a
// ping if one is due, then frames the pacer held back.
void NetworkClient::PollEvents(Device& /*device*/) {
  // Reports of this client's own earlier actions come first; reports they cause in turn wait for the
  // next frame, so a handler that retries at once cannot spin here.
  std::deque<Report> reports = std::move(deferred_);
  // A deque that was moved from is valid but its content is unspecified, so it is emptied before
  // handlers add new reports to it.
  deferred_.clear();
  for (const Report& report : reports) Dispatch(report);
  if (lookup_) {
    if (std::optional<internal::DirectoryAnswer> answer = lookup_->Poll()) {
      // Cleared before the answer is handled: a handler reached from FinishLookup may start a new
      // lookup, which clearing afterwards would throw away.
      lookup_.reset();
      FinishLookup(*answer);
    }
  }

  // Tested again each round, because handling an event can close the connection or put another
  // link in place of this one.
  while (link_) {
    std::optional<Link::Event> event = link_->Poll();
    if (!event) break;
    HandleLinkEvent(std::move(*event));
  }
  if (link_ && state_ >= ClientState::kConnectedToMaster && LinkNow() >= nextPing_) {
    // The pong brings this time back, so the round trip is found without a list of the pings sent.
    Send(protocol::Ping{LinkNow().count()});
    // The pace depends on the samples the clock holds, not on pings sent: while pongs fail to
    // come, the quick interval goes on.
    nextPing_ = LinkNow() + (clock_->samples() < kQuickPings ? kQuickPingInterval : kPingInterval);
  }
  // Gives frames that waited for a token their chance even when nothing new is sent this frame.
  if (link_) pacer_->Flush(*link_, LinkNow());
}

void NetworkClient::Draw(Device& /*device*/) {
  SendStreams();
  if (link_) {
    pacer_->Flush(*link_, LinkNow());
    // Without this, what was sent during the frame would wait in the transport until the next
    // PollEvents.
    link_->Flush();
  }
}

void NetworkClient::HandleLinkEvent(Link::Event event) {
  switch (event.kind) {
    case Link::EventKind::kConnected:
      // The transport is up, but the service has yet to accept the application. Rooms stay out of
      // reach until its Welcome moves the state on.
      state_ = ClientState::kAuthenticating;
      SendHello();
      break;
    case Link::EventKind::kFrame:
      HandleFrame(event.frame);
      break;
    case Link::EventKind::kClosed:
      EndConnection(event.cause);
      break;
  }
}

// Decides whether an ended connection is final. With ports 7000 and 7001 full and nothing
// answering at 7002, the first two ends move on to the next port, and the third arrives as
// kConnectFailed with offset 2 and is reported as kServerFull. Being turned away as full after the
// Welcome is an ordinary loss.
void NetworkClient::EndConnection(DisconnectCause cause) {
  if (cause == DisconnectCause::kServerFull && state_ < ClientState::kConnectedToMaster && TryNextPort())
    return;
  // Past the last port that answered: what the player needs to hear is that the service is full.
  if (cause == DisconnectCause::kConnectFailed && portOffset_ > 0) cause = DisconnectCause::kServerFull;
  LoseConnection(cause, /*deferReport=*/false);
}

bool NetworkClient::TryNextPort() {
  // Offsets run from 0 to kMaxPorts - 1: at 63 there is no next port and the caller reports the
  // end.
  if (portOffset_ + 1 >= kMaxPorts) return false;
  const bool rejoin = rejoinOnWelcome_;
  // No event follows a Close, so the old link cannot end the new attempt.
  link_->Close();
  link_.reset();
  ++portOffset_;
  log_->info("the room service's port is full; trying {}", WithPortOffset(ServiceAddress(), portOffset_));
  rejoinOnWelcome_ = rejoin;
  // On a failure StartLink reports kConnectFailed itself.
  StartLink();
  // True even if the new link could not start: that is already reported, and a false would make
  // EndConnection report a second time.
  return true;
}

void NetworkClient::SendHello() {
  // Goes first, as the frames are sent in order. The nick name and properties follow because they
  // may have been set while there was no connection; changes from now on are sent by their
  // setters.
  Send(protocol::Connect{connectionSettings.appId, connectionSettings.appVersion});
  if (!local_->nickName.empty()) Send(protocol::SetNickName{local_->nickName});
  if (!local_->properties.empty()) Send(protocol::SetPlayerProperties{internal::ToWire(local_->properties)});
}

void NetworkClient::HandleFrame(std::span<const std::uint8_t> frame) {
  // Decoded without ServiceLimits(), which describe what a client may send; frames from the
  // service can be far larger.
  protocol::Result<protocol::Message> decoded = protocol::Decode(frame);
  if (!decoded) {
    log_->error("dropped a frame from the room service: {} at '{}'", protocol::Name(decoded.error().code),
                decoded.error().field);
    return;
  }
  std::visit(
      [this](const auto& message) {
        using M = std::decay_t<decltype(message)>;
        // The visitor is compiled for each type a message can hold. This branch spares the client
        // a Handle overload for operations that only clients send; without it the code would not
        // compile.
        if constexpr (protocol::IsClientOperation(M::kType)) {
          log_->warn("dropped a {} from the room service: only clients send it", protocol::Name(M::kType));
        } else {
          Handle(message);
        }
      },
      decoded.value());
}

// Takes down the link and the room, then reports the cause once. deferReport is set for the game's
// own Disconnect, so that handlers do not run inside it; ends found during PollEvents are reported
// at once.
void NetworkClient::LoseConnection(DisconnectCause cause, bool deferReport) {
  if (link_) link_->Close();
  link_.reset();
  pacer_->Reset(parameters, Micros::zero());
  // The state and the rejoin flag are settled before the report, since a handler may call
  // Reconnect or ReconnectAndRejoin straight away.
  state_ = ClientState::kDisconnected;
  rejoinOnWelcome_ = false;
  // Networked objects stay: a rejoin finds them and does not make them twice.
  LeaveRoomState(/*keepObjects=*/true);
  log_->info("disconnected from the room service: {}", ToString(cause));
  Report report = [cause](NetworkCallbacks& c) { c.OnDisconnected(cause); };
  if (deferReport) {
    Defer(std::move(report));
  } else {
    Dispatch(report);
  }
}

// The link's clock while there is a link, otherwise the device's unscaled time. The two need not
// agree, so a time read from one must not be compared with a time from the other.
Micros NetworkClient::LinkNow() const {
  if (link_) return link_->Now();
  return std::chrono::duration_cast<Micros>(std::chrono::duration<double>(device_.time().unscaledTime));
}

// True means the message passed the check and was queued; with the bucket empty it leaves at a
// later Flush. False means nothing was queued, so callers change their own state only after a
// true.
bool NetworkClient::Send(const protocol::Message& message) {
  if (!link_) {
    log_->warn("{} not sent: not connected", protocol::Name(protocol::TypeOf(message)));
    return false;
  }
  std::vector<std::uint8_t> frame = protocol::Encode(message);
  // The service closes a peer that sends a frame it rejects, so a game bug (a text over the limit, a
  // vector that is not finite) is caught here and costs one message instead of the connection.
  if (const auto check = protocol::Decode(frame, internal::ServiceLimits()); !check) {
    log_->error("{} not sent: the service would refuse it ({} at '{}')",
                protocol::Name(protocol::TypeOf(message)), protocol::Name(check.error().code),
                check.error().field);
    return false;
  }
  pacer_->Queue(protocol::ChannelFor(message), std::move(frame));
  // The refused frame may be an older one from the queue, so this does not make the result false.
  if (!pacer_->Flush(*link_, LinkNow())) log_->warn("the transport refused a frame");
  return true;
}

bool NetworkClient::SendStream(const protocol::StreamBatch& batch) {
  if (!link_) return false;
  std::vector<std::uint8_t> frame = protocol::Encode(batch);
  // Unlike other messages, a batch is not decoded here before it goes: SendStreams builds it to pass
  // (finite poses only, no more than StreamPosesPerMessage), and it is sent many times a second.
  assert(protocol::Decode(frame, internal::ServiceLimits()) && "a stream batch the service would refuse");
  // False when the pacer will not send it now. The batch is gone then, and SendStreams builds a
  // new one in a later frame.
  return pacer_->TryStream(*link_, std::move(frame), LinkNow());
}

void NetworkClient::SendStreams() {
  if (offline_ || !inRoom() || !link_) return;
  const double now = device_.time().unscaledTime;
  struct Candidate {
    NetworkView* view;
    TransformStreamer* streamer;
    glm::vec3 position;
    glm::quat rotation;
  };
  std::vector<Candidate> due;
  for (const auto& [id, view] : views_) {
    TransformStreamer* streamer = view->streamer_;
    if (!view->IsAlive() || streamer == nullptr || !streamer->IsAlive() || !streamer->isActiveAndEnabled())
      continue;
    // Only the device in control of a view streams it; receivers drop poses from anyone else in
    // ApplyPose.
    if (!IsMine(*view)) continue;
    auto pose = streamer->Due(now);
    if (!pose) continue;
    // The service would refuse the whole batch for one pose that is not finite (a body blown up by the
    // physics, say), so that one is left out and tried again at its next turn.
    if (!AllFinite(pose->first) || !AllFinite(pose->second)) {
      log_->error("the pose of view {} on '{}' is not finite; not streamed", view->viewId_,
                  view->gameObject().path());
      // Noted as sent although nothing went out, so that the streamer waits for its next turn
      // instead of logging this error again in the next frame. Its sequence number stays, as no
      // pose used it.
      streamer->Sent(now, pose->first, pose->second);
      continue;
    }
    due.push_back({view, streamer, pose->first, pose->second});
  }
  // The longest-waiting first, so that a budget too small for all of them still reaches each in turn.
  std::sort(due.begin(), due.end(), [](const Candidate& a, const Candidate& b) {
    // Equal times are settled by view id, which gives the sort a strict order that comes out the
    // same each time.
    if (a.streamer->lastSent_ != b.streamer->lastSent_) return a.streamer->lastSent_ < b.streamer->lastSent_;
    return a.view->viewId_ < b.view->viewId_;
  });
  // Everything due goes as one message, which the pacer and the service count once; only more poses
  // than one frame may hold are split.
  const std::size_t perMessage = internal::StreamPosesPerMessage();
  // With room for 50 poses a message and 120 due, the batches take 0 to 49, 50 to 99 and 100 to
  // 119.
  for (std::size_t first = 0; first < due.size(); first += perMessage) {
    const std::size_t end = std::min(due.size(), first + perMessage);
    protocol::StreamBatch batch;
    batch.poses.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
      const Candidate& c = due[i];
      // The next number is only written into the message here; the streamer's own counter moves on
      // once the batch has gone.
      batch.poses.push_back(protocol::StreamPose{c.view->viewId_, c.streamer->sequence_ + 1,
                                                 internal::ToWire(c.position), internal::ToWire(c.rotation)});
    }
    // Refused by the pacer: these and the rest wait for a later frame, first in line.
    if (!SendStream(batch)) break;
    // Done only after the batch was sent. A refused one leaves counters and times alone, which is
    // what keeps its poses at the front of the next sort.
    for (std::size_t i = first; i < end; ++i) {
      ++due[i].streamer->sequence_;
      due[i].streamer->Sent(now, due[i].position, due[i].rotation);
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// Messages from the service

void NetworkClient::Handle(const protocol::Welcome& message) {
  // Gives serverTimestampMs() a usable value before the first pong arrives.
  clock_->OnWelcome(message.server_time, LinkNow());
  // Due at once: the same PollEvents that handled the Welcome sends the first ping.
  nextPing_ = LinkNow();
  state_ = ClientState::kConnectedToMaster;
  // On the way back into a room OnConnectedToMaster is left out; the game hears OnJoinedRoom or
  // OnJoinRoomFailed instead. The flag is cleared first so that it serves for one Welcome only.
  if (rejoinOnWelcome_ && lastRoom_) {
    rejoinOnWelcome_ = false;
    log_->info("connected; rejoining room {} as actor {}", lastRoom_->name, lastRoom_->actor);
    StartJoin(protocol::RejoinRoom{lastRoom_->name, lastRoom_->actor, lastRoom_->token});
    return;
  }
  log_->info("connected to the room service");
  Dispatch([](NetworkCallbacks& c) { c.OnConnectedToMaster(); });
}

void NetworkClient::Handle(const protocol::JoinFailed& message) {
  // Takes back only a join that is pending, so a failure arriving in any other state does not
  // change it.
  if (state_ == ClientState::kJoining) state_ = ClientState::kConnectedToMaster;
  const JoinError error = message.code;
  const std::string_view text = ToString(error);
  log_->info("{} {} failed: {}", OperationName(message.operation), message.room_name, text);
  switch (message.operation) {
    case protocol::JoinOperation::kJoinRandom:
      Dispatch([error, text](NetworkCallbacks& c) { c.OnJoinRandomFailed(error, text); });
      break;
    case protocol::JoinOperation::kCreate:
      Dispatch([error, text](NetworkCallbacks& c) { c.OnCreateRoomFailed(error, text); });
      break;
    case protocol::JoinOperation::kJoin:
    case protocol::JoinOperation::kJoinOrCreate:
    case protocol::JoinOperation::kRejoin:
      Dispatch([error, text](NetworkCallbacks& c) { c.OnJoinRoomFailed(error, text); });
      break;
  }
}

void NetworkClient::Handle(const protocol::RoomEntered& message) {
  if (state_ != ClientState::kJoining) {
    log_->warn("ignored entering room {}: no join was asked for", message.room.name);
    return;
  }
  // Objects of another room (this device was in one before and lost it) have no place in this one.
  std::vector<int> stale;
  // The ids are gathered first because DestroyInstantiated erases from objects_, which would
  // invalidate the iterator of a loop still running over it.
  for (const auto& [first, object] : objects_) {
    if (object.room != message.room.name) stale.push_back(first);
  }
  for (const int first : stale) DestroyInstantiated(first);
  if (!stale.empty()) unbuiltViewIds_.clear();

  room_ = std::make_unique<Room>(*this, message.room.name);
  room_->maxPlayers_ = message.room.max_players;
  room_->visible_ = message.room.visible;
  room_->open_ = message.room.open;
  room_->emptyRoomTtlMs_ = message.room.empty_room_ttl_ms;
  room_->playerTtlMs_ = message.room.player_ttl_ms;
  room_->properties_ = internal::FromWire(message.room.properties);

  actors_.clear();
  local_->actorNumber = message.actor;
  local_->inRoom = true;
  local_->inactive = false;
  // The shared record itself, not one built from the service's list, so handles to the local
  // player follow it into the room.
  actors_[message.actor] = local_;
  for (const protocol::ActorInfo& info : message.actors) {
    // This device's own nick name and properties are the ones it set last; the service's copy may
    // not have caught up with a change made while entering.
    if (info.actor == message.actor) continue;
    auto record = std::make_shared<detail::PlayerState>();
    record->actorNumber = info.actor;
    record->nickName = info.nick_name;
    record->properties = internal::FromWire(info.properties);
    record->inactive = info.inactive;
    record->inRoom = true;
    actors_[info.actor] = std::move(record);
  }
  // Has to come after actors_ is filled: it marks the records that are there.
  SetMaster(message.master);
  // Replaced before any object of the room is built, so that Awake on a new object already sees an
  // owner who is not its creator.
  ownerChanges_.clear();
  for (const protocol::ViewOwner& owner : message.view_owners) ownerChanges_[owner.view_id] = owner.owner;
  // Outlives the room, so that RejoinRoom and ReconnectAndRejoin can name the actor and show the
  // token after the room state is gone.
  lastRoom_ = LastRoom{message.room.name, message.actor, message.rejoin_token};
  state_ = ClientState::kJoined;
  log_->info("entered room {} as actor {} ({} of {} players)", message.room.name, message.actor,
             ActiveCount(), message.room.max_players);

  const std::string roomName = message.room.name;
  if (message.created) Dispatch([](NetworkCallbacks& c) { c.OnCreatedRoom(); });
  if (!room_ || room_->name() != roomName) return;  // a handler already left it
  Dispatch([](NetworkCallbacks& c) { c.OnJoinedRoom(); });
  if (!room_ || room_->name() != roomName) return;
  ReconcileObjects(message);
}

void NetworkClient::ReconcileObjects(const protocol::RoomEntered& message) {
  const std::string roomName = message.room.name;
  std::set<int> cached;
  for (const protocol::NetworkObject& object : message.objects) {
    if (object.view_ids.empty()) continue;
    // The first view id names the whole object, here as in objects_ and in destroy messages.
    const int first = object.view_ids.front();
    cached.insert(first);
    const auto it = objects_.find(first);
    if (it != objects_.end() && it->second.root) continue;  // still here from before the connection broke
    // The entry outlived its game object, which was destroyed on this device alone. The service
    // still lists it, so it is built anew.
    if (it != objects_.end()) objects_.erase(it);
    // The creation hooks get the time of this entry message, not the time at which the object was
    // first made.
    Build(object.template_name, internal::FromWire(object.position), internal::FromWire(object.rotation),
          object.creator, object.view_ids, message.server_time, /*allocate=*/false);
    if (!room_ || room_->name() != roomName) return;  // a creation hook left the room
  }
  // What was destroyed while this device was away.
  std::vector<int> gone;
  for (const auto& [first, object] : objects_) {
    if (!cached.contains(first)) gone.push_back(first);
  }
  for (const int first : gone) DestroyInstantiated(first);
}

void NetworkClient::Handle(const protocol::LeftRoom& /*message*/) {
  // Counts only as the answer to this client's own LeaveRoom, which set kLeaving; in any other
  // state it is ignored.
  if (state_ != ClientState::kLeaving) return;
  LeaveRoomState(/*keepObjects=*/false);
  state_ = ClientState::kConnectedToMaster;
  log_->info("left the room");
  Dispatch([](NetworkCallbacks& c) { c.OnLeftRoom(); });
}

void NetworkClient::Handle(const protocol::PlayerEntered& message) {
  if (!room_) return;
  const protocol::ActorInfo& info = message.actor;
  // The local record has been in actors_ since the room was entered and must not be taken for a
  // player who came back.
  if (info.actor == local_->actorNumber) return;
  // A known number means a player who had gone inactive. The existing record is refreshed, not
  // replaced, so Player handles the game kept show them as active again.
  if (const auto it = actors_.find(info.actor); it != actors_.end()) {
    const std::shared_ptr<detail::PlayerState> record = it->second;
    record->nickName = info.nick_name;
    record->properties = internal::FromWire(info.properties);
    record->inactive = false;
    record->inRoom = true;
    log_->info("actor {} ({}) is back in the room", info.actor, info.nick_name);
    Dispatch([player = Player(record)](NetworkCallbacks& c) { c.OnPlayerRejoinedRoom(player); });
    return;
  }
  auto record = std::make_shared<detail::PlayerState>();
  record->actorNumber = info.actor;
  record->nickName = info.nick_name;
  record->properties = internal::FromWire(info.properties);
  record->inRoom = true;
  actors_[info.actor] = record;
  log_->info("actor {} ({}) entered the room", info.actor, info.nick_name);
  Dispatch([player = Player(record)](NetworkCallbacks& c) { c.OnPlayerEnteredRoom(player); });
}

void NetworkClient::Handle(const protocol::PlayerLeft& message) {
  const auto it = actors_.find(message.actor);
  if (it == actors_.end() || it->second == local_) return;
  const std::shared_ptr<detail::PlayerState> record = it->second;
  // Read before the record is changed below, as it decides whether there is anything to report.
  const bool wasActive = !record->inactive;
  // An inactive player keeps the entry in actors_ and can return to it. One who left for good is
  // erased, but handles may still share the record, so its flags are cleared to show that the
  // player is gone.
  if (message.inactive) {
    record->inactive = true;
  } else {
    record->inactive = false;
    record->inRoom = false;
    record->isMaster = false;
    actors_.erase(it);
  }
  log_->info("actor {} left the room{}", message.actor, message.inactive ? " (inactive)" : "");
  // An actor that went inactive was reported then; its later removal for good is not news.
  if (wasActive) Dispatch([player = Player(record)](NetworkCallbacks& c) { c.OnPlayerLeftRoom(player); });
}

void NetworkClient::Handle(const protocol::MasterChanged& message) {
  if (!room_) return;
  SetMaster(message.master);
  // 0 means there is no master at the moment: that is stored but not reported.
  if (message.master == 0) return;
  log_->info("actor {} is the master client", message.master);
  Dispatch([player = HandleFor(message.master)](NetworkCallbacks& c) { c.OnMasterClientSwitched(player); });
}

void NetworkClient::Handle(const protocol::PlayerPropertiesChanged& message) {
  const auto it = actors_.find(message.actor);
  if (it == actors_.end()) return;
  const std::shared_ptr<detail::PlayerState> record = it->second;
  Properties changed = internal::FromWire(message.properties);
  // The local record already holds what this device set, possibly newer than this echo.
  if (!record->isLocal) {
    if (message.nick_name) record->nickName = *message.nick_name;
    ApplyChange(record->properties, changed);
  }
  // The echo of this client's own change is reported here too, which is how the game learns that
  // it was applied.
  Dispatch([player = Player(record), changed = std::move(changed)](NetworkCallbacks& c) {
    c.OnPlayerPropertiesUpdate(player, changed);
  });
}

void NetworkClient::Handle(const protocol::RoomPropertiesChanged& message) {
  if (!room_) return;
  Properties changed = internal::FromWire(message.properties);
  ApplyChange(room_->properties_, changed);
  // An absent value means unchanged, not false.
  if (message.visible) room_->visible_ = *message.visible;
  if (message.open) room_->open_ = *message.open;
  Dispatch([changed = std::move(changed)](NetworkCallbacks& c) { c.OnRoomPropertiesUpdate(changed); });
}

void NetworkClient::Handle(const protocol::RelayedCall& message) {
  NetworkView* view = FindView(message.view_id);
  if (view == nullptr) {
    log_->warn("dropped call '{}' from actor {}: there is no view {} here", message.method, message.sender,
               message.view_id);
    return;
  }
  // The arguments are all converted before the call runs, so one that cannot be converted drops
  // the whole call and the method never sees a shortened list.
  std::vector<RpcArg> args;
  args.reserve(message.args.size());
  for (std::size_t i = 0; i < message.args.size(); ++i) {
    std::optional<RpcArg> arg = internal::ArgFromWire(message.args[i]);
    if (!arg) {
      log_->warn("dropped call '{}' on view {} from actor {}: argument {} is {}, which no call carries",
                 message.method, message.view_id, message.sender, i + 1,
                 internal::WireKindName(message.args[i]));
      return;
    }
    args.push_back(std::move(*arg));
  }
  // A sender who has already left is still named: HandleFor makes a detached record for a number
  // it does not know.
  view->Receive(message.method, args, RpcInfo{HandleFor(message.sender), message.server_time});
}

void NetworkClient::Handle(const protocol::Instantiated& message) {
  if (!room_ || message.object.view_ids.empty()) return;
  // Building it again would try to bind ids that are already in use and overwrite the entry of the
  // first object.
  if (objects_.contains(message.object.view_ids.front())) {
    log_->warn("ignored a second creation of object {}", message.object.view_ids.front());
    return;
  }
  Build(message.object.template_name, internal::FromWire(message.object.position),
        internal::FromWire(message.object.rotation), message.object.creator, message.object.view_ids,
        message.server_time, /*allocate=*/false);
}

void NetworkClient::Handle(const protocol::ObjectDestroyed& message) {
  if (!objects_.contains(message.view_id)) {
    log_->warn("actor {} destroyed object {}, which is not here", message.sender, message.view_id);
    return;
  }
  DestroyInstantiated(message.view_id);
}

void NetworkClient::Handle(const protocol::OwnershipChanged& message) {
  if (!room_) return;
  // Noted even if the view does not exist here yet: OwnerOf looks here before it falls back on the
  // creator.
  ownerChanges_[message.view_id] = message.owner;
}

void NetworkClient::Handle(const protocol::StreamBatchUpdate& message) {
  // In the sender's order, each under the same rule as a pose of its own.
  for (const protocol::StreamPose& pose : message.poses) ApplyPose(message.sender, pose);
}

void NetworkClient::ApplyPose(int sender, const protocol::StreamPose& pose) {
  NetworkView* view = FindView(pose.view_id);
  if (view == nullptr) return;  // streams are frequent and expendable: no log line for each
  TransformStreamer* streamer = view->streamer_;
  if (streamer == nullptr || !streamer->IsAlive()) return;
  // 0 is a view no actor owns, such as one of the scene; the master client streams those.
  const int owner = OwnerOf(*view);
  // The service relays only the owner's stream; one that overtook an ownership change is dropped.
  if (sender != (owner == 0 ? master_ : owner)) return;
  // Drops late and repeated poses: after number 7 from a sender, 5 and 7 are ignored and 8 is
  // taken. A different sender is not held to that number, since it counts for itself.
  if (sender == streamer->lastSender_ && pose.sequence <= streamer->lastSequence_) return;
  streamer->lastSender_ = sender;
  streamer->lastSequence_ = pose.sequence;
  streamer->Receive(internal::FromWire(pose.position), internal::FromWire(pose.rotation));
}

void NetworkClient::Handle(const protocol::Pong& message) {
  // client_time is the count of microseconds that PollEvents put into the ping, read on the same
  // link clock as LinkNow, so the two can be subtracted.
  if (!clock_->OnPong(message.server_time, Micros(message.client_time), LinkNow())) {
    log_->warn("ignored a pong that answers no ping");
  }
}

void NetworkClient::Handle(const protocol::ServerError& message) {
  // A refusal is only logged; the state stays as it was.
  log_->warn("the room service refused {}: {} ({})", protocol::Name(message.operation),
             protocol::Name(message.code), message.detail);
}

// The service closes the connection right after its notice, but the transport's close can come much
// later: the service's host may stop before this end has acknowledged, leaving the link to time out.
// The notice is the service's last word, so the connection ends with it.
void NetworkClient::Handle(const protocol::DisconnectNotice& message) {
  EndConnection(message.cause);
}

// ---------------------------------------------------------------------------------------------------
// Reports

void NetworkClient::Dispatch(const Report& report) {
  DeviceScope scope(device_);
  std::vector<std::pair<Ref<Component>, NetworkCallbacks*>> targets;
  // The targets are listed before the first call, since a handler may create or destroy objects
  // while the report goes round. A component created by a handler does not get the report in
  // progress.
  for (GameObject* object : device_.AllObjects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& component : object->components()) {
      if (!component->IsAlive()) continue;
      if (auto* callbacks = dynamic_cast<NetworkCallbacks*>(component.get())) {
        targets.emplace_back(component.get(), callbacks);
      }
    }
  }
  // A report may destroy or disable later targets: each is checked again just before its turn.
  for (const auto& [component, callbacks] : targets) {
    if (Component* c = component.get(); c != nullptr && c->isActiveAndEnabled()) report(*callbacks);
  }
}

// Holds a report for the next PollEvents. Meant for results of the game's own calls, whose
// handlers would otherwise run before the call returned.
void NetworkClient::Defer(Report report) {
  deferred_.push_back(std::move(report));
}

// ---------------------------------------------------------------------------------------------------
// The local player

void NetworkClient::SetNickName(std::string_view nickName) {
  local_->nickName = std::string(nickName);
  // Before kAuthenticating the name is only stored, and SendHello sends it once the transport is
  // up.
  if (link_ && state_ >= ClientState::kAuthenticating) Send(protocol::SetNickName{local_->nickName});
}

void NetworkClient::SetLocalPlayerProperties(const Properties& changes) {
  ApplyChange(local_->properties, changes);
  if (link_ && state_ >= ClientState::kAuthenticating) {
    // Sends only the changed keys, where SendHello sends the whole set.
    Send(protocol::SetPlayerProperties{internal::ToWire(changes)});
  } else if (offline_ && room_) {
    // Takes the place of the service's echo, which does not exist offline.
    Defer([player = localHandle_, changes](NetworkCallbacks& c) {
      c.OnPlayerPropertiesUpdate(player, changes);
    });
  }
}

// ---------------------------------------------------------------------------------------------------
// Matchmaking

bool NetworkClient::CanEnterRoom(std::string_view operation) const {
  // Offline mode passes this test too, as it rests in the same state.
  if (state_ == ClientState::kConnectedToMaster) return true;
  log_->warn("{}: the client must be connected and not in a room (it is {})", operation, ToString(state_));
  return false;
}

bool NetworkClient::StartJoin(const protocol::Message& message) {
  // The state moves on only when the message was queued; after a refusal the client is still free
  // to try again.
  if (!Send(message)) return false;
  state_ = ClientState::kJoining;
  return true;
}

bool NetworkClient::JoinRandomRoom(int expectedMaxPlayers) {
  if (!CanEnterRoom("JoinRandomRoom")) return false;
  // Offline there are no rooms to search, so one is made with the size asked for and reported as
  // created.
  if (offline_) {
    RoomOptions options;
    options.maxPlayers = expectedMaxPlayers;
    EnterOfflineRoom("", options, /*created=*/true);
    return true;
  }
  return StartJoin(protocol::JoinRandomRoom{expectedMaxPlayers});
}

bool NetworkClient::JoinRandomOrCreateRoom(int expectedMaxPlayers, const RoomOptions& options) {
  if (!CanEnterRoom("JoinRandomOrCreateRoom")) return false;
  if (offline_) {
    EnterOfflineRoom("", options, /*created=*/true);
    return true;
  }
  // The same message as JoinRandomRoom sends; the added options are what sets the two apart for
  // the service.
  return StartJoin(protocol::JoinRandomRoom{expectedMaxPlayers, internal::ToWire(options)});
}

bool NetworkClient::CreateRoom(std::string_view name, const RoomOptions& options) {
  if (!CanEnterRoom("CreateRoom")) return false;
  if (offline_) {
    EnterOfflineRoom(std::string(name), options, /*created=*/true);
    return true;
  }
  std::optional<std::string> wireName;
  // An empty name goes out as no name at all, which the message can tell apart from an empty
  // string.
  if (!name.empty()) wireName = std::string(name);
  return StartJoin(protocol::CreateRoom{std::move(wireName), internal::ToWire(options)});
}

bool NetworkClient::JoinOrCreateRoom(std::string_view name, const RoomOptions& options) {
  if (!CanEnterRoom("JoinOrCreateRoom")) return false;
  if (offline_) {
    EnterOfflineRoom(std::string(name), options, /*created=*/true);
    return true;
  }
  return StartJoin(protocol::JoinOrCreateRoom{std::string(name), internal::ToWire(options)});
}

bool NetworkClient::JoinRoom(std::string_view name) {
  if (!CanEnterRoom("JoinRoom")) return false;
  if (offline_) {
    // Entered as joined, not made, so OnCreatedRoom is left out.
    EnterOfflineRoom(std::string(name), {}, /*created=*/false);
    return true;
  }
  return StartJoin(protocol::JoinRoom{std::string(name)});
}

bool NetworkClient::RejoinRoom(std::string_view name) {
  if (!CanEnterRoom("RejoinRoom")) return false;
  // The actor number and token belong to the last room alone, so no other name can be rejoined.
  if (offline_ || !lastRoom_ || lastRoom_->name != name) {
    log_->warn("RejoinRoom: this client has no place to go back to in room {}", name);
    return false;
  }
  return StartJoin(protocol::RejoinRoom{lastRoom_->name, lastRoom_->actor, lastRoom_->token});
}

bool NetworkClient::LeaveRoom(bool becomeInactive) {
  if (offline_) {
    if (!room_) return false;
    LeaveRoomState(/*keepObjects=*/false);
    state_ = ClientState::kConnectedToMaster;
    Defer([](NetworkCallbacks& c) { c.OnLeftRoom(); });
    return true;
  }
  if (state_ != ClientState::kJoined) {
    log_->warn("LeaveRoom: not in a room (the client is {})", ToString(state_));
    return false;
  }
  if (!Send(protocol::LeaveRoom{becomeInactive})) return false;
  // Leaving for good gives up the place. After leaving as inactive the actor and token are kept,
  // so that RejoinRoom can use them.
  if (!becomeInactive) lastRoom_.reset();
  // The room and its objects stay until the service answers with LeftRoom, whose handler clears
  // them and makes the report.
  state_ = ClientState::kLeaving;
  return true;
}

// Does for an offline room what the RoomEntered handler does for a real one, with this player as
// the sole actor and the master. The room is usable as soon as the call returns; OnCreatedRoom and
// OnJoinedRoom follow in that order at the next PollEvents.
void NetworkClient::EnterOfflineRoom(std::string name, const RoomOptions& options, bool created) {
  room_ = std::make_unique<Room>(*this, name.empty() ? std::string(kOfflineRoomName) : std::move(name));
  room_->maxPlayers_ = options.maxPlayers;
  room_->visible_ = options.isVisible;
  room_->open_ = options.isOpen;
  room_->emptyRoomTtlMs_ = options.emptyRoomTtlMs;
  room_->playerTtlMs_ = options.playerTtlMs;
  room_->properties_ = options.customProperties;
  local_->actorNumber = kOfflineActor;
  local_->inRoom = true;
  local_->inactive = false;
  actors_.clear();
  actors_[kOfflineActor] = local_;
  SetMaster(kOfflineActor);
  state_ = ClientState::kJoined;
  if (created) Defer([](NetworkCallbacks& c) { c.OnCreatedRoom(); });
  Defer([](NetworkCallbacks& c) { c.OnJoinedRoom(); });
}

// Clears what belongs to the room. The state, the link and lastRoom_ are left to the caller, as
// they differ between leaving, losing the connection and changing services.
void NetworkClient::LeaveRoomState(bool keepObjects) {
  // The game may still hold handles to these records, so they are marked as out of the room before
  // the map lets go of them.
  for (auto& [number, record] : actors_) {
    record->inRoom = false;
    record->isMaster = false;
  }
  actors_.clear();
  master_ = 0;
  room_.reset();
  // Cleared even when the objects stay: a rejoin brings the current owners again with RoomEntered.
  ownerChanges_.clear();
  // With number 0 AllocateViewId hands out no ids, so nothing can be created over the network
  // outside a room.
  local_->actorNumber = 0;
  local_->inactive = false;
  if (!keepObjects) {
    DestroyAllInstantiated();
    unbuiltViewIds_.clear();
  }
}

// ---------------------------------------------------------------------------------------------------
// Players

std::shared_ptr<detail::PlayerState> NetworkClient::Record(int actor) const {
  const auto it = actors_.find(actor);
  return it == actors_.end() ? nullptr : it->second;
}

Player NetworkClient::HandleFor(int actor) const {
  if (auto record = Record(actor)) return Player(std::move(record));
  // 0 names nobody, so the handle is empty and not a record with the number 0.
  if (actor == 0) return Player();
  // Someone no longer (or not yet) in the room: a detached record that names them.
  auto record = std::make_shared<detail::PlayerState>();
  record->actorNumber = actor;
  return Player(std::move(record));
}

// The loop also takes the mark from the previous master. Passing 0 leaves nobody marked.
void NetworkClient::SetMaster(int actor) {
  master_ = actor;
  for (auto& [number, record] : actors_) record->isMaster = number == actor;
}

// Inactive players keep their entry but do not count: three records with one inactive give 2.
int NetworkClient::ActiveCount() const {
  return static_cast<int>(std::count_if(actors_.begin(), actors_.end(),
                                        [](const auto& entry) { return !entry.second->inactive; }));
}

Player NetworkClient::masterClient() const {
  return master_ == 0 ? Player() : HandleFor(master_);
}

bool NetworkClient::isMasterClient() const {
  // The test against 0 is needed because outside a room both numbers are 0 and would match.
  return room_ != nullptr && master_ != 0 && master_ == local_->actorNumber;
}

// Includes the local player and those who are inactive.
std::vector<Player> NetworkClient::players() const {
  std::vector<Player> out;
  for (const auto& [number, record] : actors_) out.emplace_back(record);
  return out;
}

std::vector<Player> NetworkClient::otherPlayers() const {
  std::vector<Player> out;
  for (const auto& [number, record] : actors_) {
    if (record != local_) out.emplace_back(record);
  }
  return out;
}

// Unlike HandleFor, an unknown number gives an empty handle, so the caller can tell whether the
// player is in the room.
Player NetworkClient::GetPlayer(int actorNumber) const {
  auto record = Record(actorNumber);
  return record ? Player(std::move(record)) : Player();
}

// ---------------------------------------------------------------------------------------------------
// Views and objects

void NetworkClient::RegisterSceneView(NetworkView& view) {
  const int id = view.sceneViewId;
  // Scene views use the ids below kViewIdsPerActor, and AllocateViewId starts above it. If it were
  // 1000, scene ids would be 1 to 999 and those of actor 2 would be 2001 to 2999, so the two kinds
  // cannot meet.
  if (id <= 0 || id >= kViewIdsPerActor) {
    log_->error("scene view on '{}' has id {}, outside 1..{}", view.gameObject().path(), id,
                kViewIdsPerActor - 1);
    return;
  }
  // Only another view that is still alive blocks the id: a dead one gives way, and registering the
  // same view again just writes the same values.
  if (const auto it = views_.find(id); it != views_.end() && it->second != &view && it->second->IsAlive()) {
    log_->error("scene view id {} on '{}' is already taken by '{}'", id, view.gameObject().path(),
                it->second->gameObject().path());
    return;
  }
  view.viewId_ = id;
  // With creator 0 a scene view belongs to no actor, and whoever is master controls it until
  // ownership is transferred.
  view.creator_ = 0;
  view.client_ = this;
  views_[id] = &view;
}

void NetworkClient::Forget(NetworkView& view) {
  if (view.viewId_ == 0) return;
  const auto it = views_.find(view.viewId_);
  // The entry may already belong to another view that took over the id, so it is erased only if it
  // still points to this one.
  if (it != views_.end() && it->second == &view) views_.erase(it);
}

NetworkView* NetworkClient::FindView(int viewId) const {
  const auto it = views_.find(viewId);
  if (it == views_.end() || !it->second->IsAlive()) return nullptr;
  return it->second;
}

// A recorded transfer wins over the creator. A result of 0 means that no actor owns the view and
// the master controls it.
int NetworkClient::OwnerOf(const NetworkView& view) const {
  const auto it = ownerChanges_.find(view.viewId_);
  return it != ownerChanges_.end() ? it->second : view.creator_;
}

bool NetworkClient::IsMine(const NetworkView& view) const {
  // Offline there is nobody else, so this holds even before a room is entered.
  if (offline_) return true;
  if (!inRoom()) return false;
  const int owner = OwnerOf(view);
  return owner == local_->actorNumber || (owner == 0 && isMasterClient());
}

bool NetworkClient::Transfer(NetworkView& view, int actor) {
  if (view.viewId_ == 0) {
    log_->warn("TransferOwnership: the view on '{}' has no id", view.gameObject().path());
    return false;
  }
  if (offline_) {
    // The only player an offline view can go to is the local one.
    if (!room_ || actor != kOfflineActor) return false;
    ownerChanges_[view.viewId_] = actor;
    return true;
  }
  if (!inRoom() || !actors_.contains(actor)) {
    log_->warn("TransferOwnership of view {}: actor {} is not in the room", view.viewId_, actor);
    return false;
  }
  const int owner = OwnerOf(view);
  // For a view with owner 0 in a room whose master is actor 3, the controller is 3. The controller
  // may hand the view over, and so may the master for a view of somebody else.
  const int controller = owner == 0 ? master_ : owner;
  if (controller != local_->actorNumber && !isMasterClient()) {
    log_->warn("TransferOwnership of view {}: it belongs to actor {}", view.viewId_, controller);
    return false;
  }
  if (!Send(protocol::TransferOwnership{view.viewId_, actor})) return false;
  // The service tells every other device; it sends nothing back to this one.
  ownerChanges_[view.viewId_] = actor;
  return true;
}

bool NetworkClient::SendRpc(NetworkView& view, std::string_view method, RpcTarget target, int actor,
                            const std::vector<RpcArg>& args) {
  if (view.viewId_ == 0) {
    log_->warn("call '{}' not sent: the view on '{}' has no id", method, view.gameObject().path());
    return false;
  }
  if (!offline_ && !inRoom()) {
    log_->warn("call '{}' not sent: not in a room", method);
    return false;
  }
  const int local = local_->actorNumber;
  const bool toActor = actor != 0;
  if (toActor && !actors_.contains(actor)) {
    log_->warn("call '{}' not sent: actor {} is not in the room", method, actor);
    return false;
  }
  // A call to an actor ignores target. For local actor 2: kAll is sent and also run here, kOthers
  // is only sent, a call to actor 2 is run here without being sent, and a call to actor 5 is only
  // sent.
  const bool runHere = toActor ? actor == local : target == RpcTarget::kAll;
  const bool sendOut = !offline_ && (toActor ? actor != local : true);
  if (sendOut) {
    protocol::RemoteCall call{view.viewId_, std::string(method),
                              toActor ? protocol::Target::kActor : ToWire(target), toActor ? actor : 0,
                              internal::ToWire(args)};
    if (!Send(call)) return false;  // not run here either: the devices would drift apart
  }
  if (runHere) {
    DeviceScope scope(device_);
    view.Receive(method, args, RpcInfo{localHandle_, serverTimestampMs()});
  }
  return true;
}

int NetworkClient::AllocateViewId() {
  const int actor = local_->actorNumber;
  // Without an actor number there are no ids to give. The upper bound keeps actor *
  // kViewIdsPerActor plus the suffix within an int.
  if (actor <= 0 || actor >= std::numeric_limits<int>::max() / kViewIdsPerActor - 1) return 0;
  for (int tries = 0; tries < kViewIdsPerActor - 1; ++tries) {
    const int suffix = nextViewSuffix_;
    // The suffix goes round from 1 to kViewIdsPerActor - 1 and never becomes 0. If the constant
    // were 1000, 5 would give 6, and 999 % 999 + 1 would give 1.
    nextViewSuffix_ = nextViewSuffix_ % (kViewIdsPerActor - 1) + 1;
    const int id = actor * kViewIdsPerActor + suffix;
    // An id is also passed over while other devices have a view for it that could not be built
    // here, or while an owner is recorded for it, because a new view would take on that owner.
    if (!views_.contains(id) && !unbuiltViewIds_.contains(id) && !ownerChanges_.contains(id)) return id;
  }
  return 0;
}

GameObject* NetworkClient::Instantiate(std::string_view templateName, const glm::vec3& position,
                                       const glm::quat& rotation) {
  if (!offline_ && !inRoom()) {
    log_->error("Instantiate '{}': not in a room", templateName);
    return nullptr;
  }
  // With no ids given and allocate set, Build chooses them and tells the other devices.
  return Build(templateName, position, rotation, local_->actorNumber, {}, serverTimestampMs(),
               /*allocate=*/true);
}

// Makes an object from a template and ties its views to ids. With allocate this device is the
// creator, picks the ids and sends the creation; without it the ids come from the service. Null
// means the object was not made, or that it was destroyed in Awake or by a hook.
GameObject* NetworkClient::Build(std::string_view templateName, const glm::vec3& position,
                                 const glm::quat& rotation, int creator, std::vector<int> viewIds,
                                 std::int64_t serverTimeMs, bool allocate) {
  const TemplateBuilder* builder = device_.catalog().FindTemplate(templateName);
  if (builder == nullptr) {
    log_->error("cannot create '{}': no template of that name", templateName);
    // Its views exist elsewhere: keep their ids out of this device's own choices.
    for (const int id : viewIds) unbuiltViewIds_.insert(id);
    return nullptr;
  }
  DeviceScope scope(device_);
  GameObject& root = device_.CreateGameObject(std::string(templateName) + "(Clone)");
  // Built inactive, so that no component wakes before the views have their ids and owners: Awake
  // already sees the object's network identity, on every device.
  root.SetActive(false);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  (*builder)(root);

  std::vector<NetworkView*> views;
  CollectViews(root, views);
  if (allocate) {
    // Without a view there would be no id to name the object by, and the service refuses more than
    // the limit.
    if (views.empty() || views.size() > kMaxViewsPerObject) {
      log_->error("cannot create '{}' over the network: it has {} network views (1 to {} allowed)",
                  templateName, views.size(), kMaxViewsPerObject);
      device_.DestroyImmediate(root);
      return nullptr;
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
      const int id = AllocateViewId();
      if (id == 0) {
        log_->error("cannot create '{}': no view id left for actor {}", templateName, local_->actorNumber);
        device_.DestroyImmediate(root);
        return nullptr;
      }
      viewIds.push_back(id);
    }
    // Sent before anything wakes, so that a call the new components make in Awake or in their
    // creation hook reaches the other devices after the object it is for.
    if (!offline_ && !Send(protocol::Instantiate{std::string(templateName), internal::ToWire(position),
                                                 internal::ToWire(rotation), viewIds, std::nullopt})) {
      device_.DestroyImmediate(root);
      return nullptr;
    }
  } else if (views.size() != viewIds.size()) {
    log_->warn("'{}' has {} network views here but {} on the device of actor {}", templateName, views.size(),
               viewIds.size(), creator);
  }

  // Where the counts differ, the common part is bound. With two views and three ids, the third id
  // goes to unbuiltViewIds_ below; with three views and two ids, the last view is not bound to
  // any.
  const std::size_t bound = std::min(views.size(), viewIds.size());
  for (std::size_t i = 0; i < bound; ++i) {
    const int id = viewIds[i];
    // The view that already holds the id keeps it, and this one is left unbound.
    if (FindView(id) != nullptr) {
      log_->error("view id {} of '{}' is already in use here", id, templateName);
      continue;
    }
    views[i]->viewId_ = id;
    views[i]->creator_ = creator;
    views[i]->client_ = this;
    views_[id] = views[i];
  }
  for (std::size_t i = bound; i < viewIds.size(); ++i) unbuiltViewIds_.insert(viewIds[i]);
  if (!viewIds.empty()) {
    // Recorded before the object wakes, so that a component can already pass it to Destroy in
    // Awake. The room's name lets the RoomEntered handler pick out objects of another room.
    objects_[viewIds.front()] = Instantiated{Ref<GameObject>(root), viewIds, room_ ? room_->name() : ""};
  }

  root.SetActive(true);  // Awake for the whole object, as any template instance gets it
  if (!root.IsAlive()) return nullptr;

  std::vector<std::pair<Ref<Component>, NetworkInstantiateCallback*>> hooks;
  // Gathered after Awake, so hooks on components added there are found as well. Each Ref is tested
  // before its call, since an earlier hook may have destroyed the component.
  CollectInSubtree(root, hooks);
  const NetworkInstantiateInfo info{HandleFor(creator), std::string(templateName), serverTimeMs};
  for (const auto& [component, hook] : hooks) {
    if (component) hook->OnNetworkInstantiate(info);
  }
  return root.IsAlive() ? &root : nullptr;
}

bool NetworkClient::Destroy(GameObject& object) {
  int first = 0;
  // Matches the root object only: a child of a networked object is not found and cannot be
  // destroyed this way.
  for (const auto& [id, entry] : objects_) {
    if (entry.root.get() == &object) first = id;
  }
  if (first == 0) {
    log_->warn("Destroy: '{}' was not created over the network", object.path());
    return false;
  }
  if (!offline_) {
    if (!inRoom()) {
      log_->warn("Destroy '{}': not in a room", object.path());
      return false;
    }
    const NetworkView* view = FindView(first);
    // If the first view is already gone, the object is treated as owned by nobody, which leaves it
    // to the master.
    const int owner = view ? OwnerOf(*view) : 0;
    const int controller = owner == 0 ? master_ : owner;
    if (controller != local_->actorNumber && !isMasterClient()) {
      log_->warn("Destroy '{}': it belongs to actor {}", object.path(), controller);
      return false;
    }
    // Sent before the object is removed here: if the message cannot go out, the object stays on
    // this device as on the others.
    if (!Send(protocol::DestroyObject{first})) return false;
  }
  DestroyInstantiated(first);
  return true;
}

void NetworkClient::DestroyInstantiated(int firstViewId) {
  const auto it = objects_.find(firstViewId);
  if (it == objects_.end()) return;
  // Moved out before the entry is erased, as the id list and the root are still needed below.
  const Instantiated entry = std::move(it->second);
  objects_.erase(it);
  for (const int id : entry.viewIds) {
    unbuiltViewIds_.erase(id);
    ownerChanges_.erase(id);
    // Unregistered now, not at the end of the frame, so a message for it later in this frame finds
    // nothing instead of a dying object.
    if (const auto view = views_.find(id); view != views_.end()) views_.erase(view);
  }
  // Null when the object had already died on this device; its ids are released all the same.
  if (GameObject* root = entry.root.get()) device_.Destroy(*root);
}

void NetworkClient::DestroyAllInstantiated() {
  std::vector<int> all;
  // The ids are copied first, since each DestroyInstantiated erases from the map.
  for (const auto& [first, entry] : objects_) all.push_back(first);
  for (const int first : all) DestroyInstantiated(first);
}

// ---------------------------------------------------------------------------------------------------
// Room properties

void NetworkClient::SetRoomProperties(const Properties& changes, std::optional<Properties> expected,
                                      std::vector<std::string> stampServerTime, std::optional<bool> visible,
                                      std::optional<bool> open) {
  if (!room_) {
    log_->warn("room properties not set: not in a room");
    return;
  }
  // The copy carries this device's estimate for the stamped keys and is used locally. The message
  // gets the plain changes and the names of those keys, so that the service fills in its own time.
  Properties applied = changes;
  for (const std::string& key : stampServerTime) applied.insert_or_assign(key, serverTimestampMs());
  if (offline_) {
    ApplyChange(room_->properties_, applied);
    if (visible) room_->visible_ = *visible;
    if (open) room_->open_ = *open;
    Defer([applied](NetworkCallbacks& c) { c.OnRoomPropertiesUpdate(applied); });
    return;
  }
  if (!inRoom()) return;
  std::optional<protocol::PropertyMap> wireExpected;
  if (expected) wireExpected = internal::ToWire(*expected);
  const bool conditional = expected.has_value();
  if (!Send(protocol::SetRoomProperties{internal::ToWire(changes), std::move(wireExpected),
                                        std::move(stampServerTime), visible, open})) {
    return;
  }
  // Applied here at once (the stamped keys with this device's estimate of the service's clock); the
  // service's echo then brings the values it applied, stamps included. A conditional change waits for
  // it: it may not apply at all.
  if (!conditional) {
    ApplyChange(room_->properties_, applied);
    if (visible) room_->visible_ = *visible;
    if (open) room_->open_ = *open;
  }
}

// ---------------------------------------------------------------------------------------------------
// Time

std::int64_t NetworkClient::serverTimestampMs() const {
  // Without a service to ask, the local clock stands in. The cast cuts off the fraction: 1234999
  // microseconds give 1234.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             offline_ || !link_ ? LinkNow() : clock_->ServerNow(LinkNow()))
      .count();
}

double NetworkClient::serverTime() const {
  // The same choice of clock as serverTimestampMs, but the fraction is kept: 1234999 microseconds
  // give 1.234999 seconds.
  const Micros now = offline_ || !link_ ? LinkNow() : clock_->ServerNow(LinkNow());
  return std::chrono::duration<double>(now).count();
}

std::chrono::microseconds NetworkClient::roundTripTime() const {
  // The estimate is reset by the next StartLink and not when a connection ends, so until then this
  // still gives the figure of the last one.
  return clock_->roundTrip();
}

}  // namespace engine::net
