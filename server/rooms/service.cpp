#include "rooms/service.h"

#include <malloc.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cassert>
#include <functional>
#include <queue>
#include <random>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "protocol/codec.h"
#include "rooms/internal/room.h"
#include "rooms/internal/room_budget.h"

namespace rooms {

using namespace protocol;
using internal::Actor;
using internal::Address;
using internal::CachedObject;
using internal::Partition;
using internal::Prefix;
using internal::Room;
using internal::RoomBudget;
using internal::RoomId;
using internal::Session;
using internal::ViewRecord;

namespace {

// Only the two errors a client can act on get a cause of their own. A newly added DecodeError
// falls into the default and is reported as a malformed message until it gets a case here.
DisconnectCause CauseOf(DecodeError error) {
  switch (error) {
    case DecodeError::kTooLarge:
      return DisconnectCause::kMessageTooLarge;
    case DecodeError::kWrongVersion:
      return DisconnectCause::kProtocolMismatch;
    default:
      return DisconnectCause::kMalformedMessage;
  }
}

// Compares in time independent of where the first difference is, so a rejoin token cannot be found
// byte by byte from response times.
bool SameToken(std::string_view a, std::string_view b) {
  // Tokens made here all have 32 characters (RandomHex(16)), so this early return tells nothing
  // about their content.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // A differing bit stays set in `diff` once it is ORed in, so the loop needs no early exit and
  // runs over the full length for equal and unequal tokens alike.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Rounds toward zero: 1999 microseconds give 1 millisecond.
std::int64_t Millis(Micros t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}

// `target` after a property change (nil removes), or nothing when it would hold more than `max` keys.
std::optional<PropertyMap> Applied(const PropertyMap& target, const PropertyMap& change, std::size_t max) {
  // Works on a copy, so a refused change leaves the caller's map as it was.
  PropertyMap result = target;
  for (const auto& [key, value] : change) {
    if (std::holds_alternative<std::monostate>(value)) {
      result.erase(key);
    } else {
      result.insert_or_assign(key, value);
    }
  }
  // The size is tested only after the whole change is applied. With `max` 2, a target {a, b} and a
  // change {a: nil, c: 1} end as {b, c} and pass, whichever key comes first.
  if (result.size() > max) return std::nullopt;
  return result;
}

// How often address records that have refilled and have no connection left are forgotten.
constexpr Micros kAddressSweep = std::chrono::seconds(30);

// The limits are set per minute, the token buckets refill per second: 30 a minute becomes 0.5 a
// second.
double PerSecond(double per_minute) {
  return per_minute / 60.0;
}

// The network an address belongs to, as guessers are counted: its /24 (IPv4) or /48 (IPv6). Anything
// else (a test's name for a source) is its own network.
std::string PrefixOf(std::string_view address) {
  if (address.find(':') != std::string_view::npos) {
    std::size_t end = 0;
    for (int groups = 0; groups < 3 && end != std::string_view::npos; ++groups)
      end = address.find(':', end == 0 ? 0 : end + 1);
    return std::string(address.substr(0, end));
  }
  const std::size_t last = address.rfind('.');
  return std::string(last == std::string_view::npos ? address : address.substr(0, last));
}

// Freed heap is handed back to the system once this much of the estimate has gone since the last time.
constexpr std::size_t kTrimBytes = std::size_t{4} * 1024 * 1024;
constexpr Micros kTrimInterval = std::chrono::seconds(1);

}  // namespace

class Service::Impl {
 public:
  Impl(const Clock& clock, Outbox& outbox, Settings settings, Fleet* fleet)
      : clock_(clock),
        outbox_(outbox),
        settings_(std::move(settings)),
        budget_(settings_.max_name_bytes),
        fleet_(fleet) {
    assert(!Validate(settings_) && "inconsistent service settings");
    if (settings_.deterministic_seed) seeded_.emplace(*settings_.deterministic_seed);
    Schedule(Now() + kAddressSweep, TimerKind::kSweep, 0);
  }

  // ---------------------------------------------------------------------------------------------------
  // Transport events

  void OnPeerConnected(PeerId peer, std::string_view address) {
    assert(peer != 0 && "peer id 0 is reserved");
    if (sessions_.contains(peer)) return;
    if (shut_down_) {
      SendTo(peer, DisconnectNotice{NowMs(), DisconnectCause::kServerShutdown});
      outbox_.Close(peer, DisconnectCause::kServerShutdown);
      ++stats_.peers_closed;
      return;
    }
    if (sessions_.size() >= settings_.max_peers) {
      SendTo(peer, DisconnectNotice{NowMs(), DisconnectCause::kServerFull});
      outbox_.Close(peer, DisconnectCause::kServerFull);
      ++stats_.peers_closed;
      return;
    }
    Address& source = FindAddress(address);
    ++source.sessions;
    Session& session = sessions_
                           .try_emplace(peer, peer, Now(), settings_.message_burst,
                                        settings_.name_attempt_burst, settings_.rooms_per_minute, &source)
                           .first->second;
    session.entry_bytes = budget_.Actor("", {});
    Recount(session, session.entry_bytes, {});
    BecomeRoomless(session);
    Schedule(Now() + settings_.handshake_timeout, TimerKind::kHandshake, peer);
    Schedule(Now() + settings_.idle_timeout, TimerKind::kIdle, peer);
    MakeWayAt(source, peer);
  }

  void OnPeerConnectedToFullHost(PeerId peer, std::string_view address,
                                 const std::function<bool(PeerId)>& same_host) {
    if (sessions_.contains(peer)) return;
    // A walk over every session, only while a host is full: cheaper than keeping sessions ordered by
    // their last frame, which changes with every frame.
    Session* idlest = nullptr;
    if (!shut_down_) {
      for (auto& [id, session] : sessions_) {
        if (session.in_room() || !same_host(id)) continue;
        if (idlest == nullptr || session.last_heard < idlest->last_heard ||
            (session.last_heard == idlest->last_heard && session.roomless_since < idlest->roomless_since)) {
          idlest = &session;
        }
      }
    }
    if (idlest == nullptr && !shut_down_) {
      SendTo(peer, DisconnectNotice{NowMs(), DisconnectCause::kServerFull});
      outbox_.Close(peer, DisconnectCause::kServerFull);
      ++stats_.peers_closed;
      return;
    }
    if (idlest != nullptr) Kick(*idlest, DisconnectCause::kMadeWay);
    OnPeerConnected(peer, address);
  }

  // Depart needs the session to find the room, so the session is erased after it. An unknown peer
  // is ignored, which covers a disconnect reported after Kick has already forgotten the peer.
  void OnPeerDisconnected(PeerId peer) {
    const auto it = sessions_.find(peer);
    if (it == sessions_.end()) return;
    Depart(it->second, /*keep_inactive=*/true);
    ForgetSession(it);
  }

  // The checks run from cheap to costly: size, then rate, then decoding, so a flood is cut off
  // before it costs decoding time. Each failure ends in Kick, which destroys the session, so the
  // method returns at once.
  void OnFrame(PeerId peer, std::span<const std::uint8_t> frame) {
    Session* session = FindSession(peer);
    if (session == nullptr) return;
    ++stats_.frames_received;
    session->last_heard = Now();
    if (frame.size() > settings_.limits.max_message_bytes) {
      Kick(*session, DisconnectCause::kMessageTooLarge);
      return;
    }
    if (!TakeToken(*session)) return;
    Result<Message> decoded = Decode(frame, settings_.limits);
    if (!decoded) {
      spdlog::debug("peer {}: undecodable frame ({} at '{}')", peer, Name(decoded.error().code),
                    decoded.error().field);
      Kick(*session, CauseOf(decoded.error().code));
      return;
    }
    Dispatch(*session, std::move(decoded).value());
  }

  // Treats a frame as too large on the transport's word alone, with the same outcome as the size
  // check in OnFrame but without needing the bytes.
  void OnOversizedFrame(PeerId peer) {
    Session* session = FindSession(peer);
    if (session == nullptr) return;
    ++stats_.frames_received;
    Kick(*session, DisconnectCause::kMessageTooLarge);
  }

  // Takes a message that is already decoded, so size and decoding checks do not apply, but it
  // costs a token from the same bucket as a frame.
  void OnMessage(PeerId peer, Message message) {
    Session* session = FindSession(peer);
    if (session == nullptr) return;
    ++stats_.frames_received;
    session->last_heard = Now();
    if (!TakeToken(*session)) return;
    Dispatch(*session, std::move(message));
  }

  void Tick() {
    const Micros now = Now();
    TrimHeap(now);
    if (fleet_ != nullptr) {
      for (const Fleet::Answer& answer : fleet_->TakeAnswers()) Claimed(answer);
    }
    while (!timers_.empty() && timers_.top().at <= now) {
      const Timer timer = timers_.top();
      timers_.pop();
      switch (timer.kind) {
        case TimerKind::kHandshake:
          if (Session* session = FindSession(timer.id);
              session != nullptr && !session->connected() &&
              session->opened_at + settings_.handshake_timeout <= now) {
            Kick(*session, DisconnectCause::kHandshakeTimeout);
          }
          break;
        case TimerKind::kIdle:
          if (Session* session = FindSession(timer.id)) {
            // One timer per session, moved on to the last frame's deadline instead of one per frame.
            const Micros due = session->last_heard + settings_.idle_timeout;
            if (due <= now) {
              Kick(*session, DisconnectCause::kIdleTimeout);
            } else {
              Schedule(due, TimerKind::kIdle, timer.id);
            }
          }
          break;
        case TimerKind::kRoom:
          if (Room* room = FindRoom(timer.id)) ExpireRoom(*room);
          break;
        case TimerKind::kSweep:
          SweepAddresses();
          Schedule(now + kAddressSweep, TimerKind::kSweep, 0);
          break;
      }
    }
    if (fleet_ != nullptr) fleet_->ReportLoad(Load());
  }

  // Every peer is told before any room could hear of a departure. Closing them one by one would tell
  // the first player of a match that the opponent had left (a win) while the second heard of the
  // shutdown. The rooms are let go of afterwards, relaying nothing.
  void Shutdown() {
    // The ids are copied out first because ForgetSession erases from sessions_, which would break
    // a loop over it.
    std::vector<PeerId> peers;
    peers.reserve(sessions_.size());
    for (const auto& [peer, session] : sessions_) peers.push_back(peer);
    for (const PeerId peer : peers) {
      SendTo(peer, DisconnectNotice{NowMs(), DisconnectCause::kServerShutdown});
      outbox_.Close(peer, DisconnectCause::kServerShutdown);
      ++stats_.peers_closed;
    }
    // Must be set before the departures below: from here on Broadcast sends nothing, and a peer
    // that still connects is turned away.
    shut_down_ = true;
    for (const PeerId peer : peers) {
      if (Session* session = FindSession(peer)) {
        Depart(*session, /*keep_inactive=*/true);
        ForgetSession(sessions_.find(peer));
      }
    }
  }

  // Counters are kept as events happen, while peers, rooms, actors and memory are read off the
  // current state. The actor count includes inactive ones, and getting it walks over all rooms.
  ServiceStats stats() const {
    ServiceStats s = stats_;
    s.peers = sessions_.size();
    s.rooms = rooms_.size();
    s.actors = 0;
    for (const auto& [id, room] : rooms_) s.actors += room->actors.size();
    s.memory_bytes = memory_;
    return s;
  }

  const Settings& settings() const { return settings_; }

 private:
  enum class TimerKind : std::uint8_t { kHandshake, kIdle, kRoom, kSweep };
  // The defaulted comparison goes through the members in order, so `at` must stay first for the
  // queue to be sorted by time. Kind and id only break ties.
  struct Timer {
    Micros at;
    TimerKind kind;
    std::uint64_t id;  // peer or room (0 for the sweep)
    friend auto operator<=>(const Timer&, const Timer&) = default;
  };

  Micros Now() const { return clock_.Now(); }
  std::int64_t NowMs() const { return Millis(Now()); }

  void Schedule(Micros at, TimerKind kind, std::uint64_t id) { timers_.push(Timer{at, kind, id}); }

  // The pointer stays good while other sessions come and go, since an unordered_map does not move
  // its elements, but not past ForgetSession for this peer.
  Session* FindSession(PeerId peer) {
    const auto it = sessions_.find(peer);
    return it == sessions_.end() ? nullptr : &it->second;
  }
  Room* FindRoom(RoomId id) {
    const auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : it->second.get();
  }
  Room* RoomOf(const Session& session) { return session.in_room() ? FindRoom(session.room) : nullptr; }

  // False means that the peer has been kicked and `session` no longer exists, so a caller must
  // return without touching it.
  bool TakeToken(Session& session) {
    if (session.bucket.Take(Now(), settings_.max_messages_per_second, settings_.message_burst)) return true;
    Kick(session, DisconnectCause::kMessageRateExceeded);
    return false;
  }

  // ---------------------------------------------------------------------------------------------------
  // Sending

  void SendTo(PeerId peer, const Message& message) {
    outbox_.Send(peer, message);
    ++stats_.messages_sent;
  }

  // Every active actor of the room except `except` (0: nobody is left out).
  void Broadcast(const Room& room, const Message& message, std::int32_t except = 0) {
    if (shut_down_) return;  // every peer has been told; nothing more is relayed
    for (const auto& [number, actor] : room.actors) {
      if (actor.active() && number != except) SendTo(actor.peer, message);
    }
  }

  // Refuses one request and leaves the connection open, unlike Kick; `operation` tells the client
  // which request failed.
  void Fail(Session& session, MessageType operation, ErrorCode code, std::string detail = {}) {
    SendTo(session.peer, ServerError{NowMs(), operation, code, std::move(detail)});
  }

  void FailJoin(Session& session, JoinOperation operation, JoinError code, std::string name) {
    SendTo(session.peer, JoinFailed{NowMs(), operation, code, std::move(name)});
  }

  // Ends the peer's connection with a cause. The session is gone when this returns.
  void Kick(Session& session, DisconnectCause cause) {
    const PeerId peer = session.peer;
    spdlog::info("closing peer {}: {}", peer, Name(cause));
    // A peer closed for misbehaving does not keep a place to come back to.
    Depart(session, /*keep_inactive=*/cause == DisconnectCause::kServerShutdown);
    // Sent after Depart, which has cleared the actor's peer, so the closed peer gets this notice
    // and none of the broadcasts about its own departure.
    SendTo(peer, DisconnectNotice{NowMs(), cause});
    outbox_.Close(peer, cause);
    ++stats_.peers_closed;
    ForgetSession(sessions_.find(peer));
  }

  void ForgetSession(std::unordered_map<PeerId, Session>::iterator it) {
    Partition* partition = it->second.partition;
    if (!it->second.in_room()) it->second.address->roomless.erase({it->second.roomless_since, it->first});
    --it->second.address->sessions;
    memory_ -= it->second.memory;
    committed_ -= it->second.memory;
    sessions_.erase(it);
    if (partition != nullptr) {
      --partition->sessions;
      ReleasePartition(partition);
    }
  }

  // ---------------------------------------------------------------------------------------------------
  // Budgets

  // Sets what the session's own nick name and properties cost.
  void Recount(Session& session, std::size_t entry_bytes, const PropertyMap& properties) {
    memory_ -= session.memory;
    committed_ -= session.memory;
    session.entry_bytes = entry_bytes;
    session.memory = RoomBudget::kSessionMemory + RoomBudget::PropertiesMemory(entry_bytes, properties);
    memory_ += session.memory;
    committed_ += session.memory;
  }

  // What a room holds against the budget: its estimate, and never less than the reserve it set aside.
  std::size_t Footprint(const Room& room) const {
    return std::max(room.memory, settings_.room_reserve_bytes);
  }

  // Moves a part of `room` from `before` to `after` estimated bytes.
  void Recount(Room& room, std::size_t& part, std::size_t after) {
    const std::size_t footprint = Footprint(room);
    room.memory = room.memory - part + after;
    memory_ = memory_ - part + after;
    part = after;
    committed_ = committed_ - footprint + Footprint(room);
    room.creator->memory = room.creator->memory - footprint + Footprint(room);
  }

  std::size_t AddressShare() const {
    return static_cast<std::size_t>(static_cast<double>(settings_.max_memory_bytes) *
                                    settings_.memory_share_per_address);
  }
  // Whether `growth` more bytes fit the budget, and the share of the address whose room it is.
  bool Fits(std::size_t growth, const Address* owner) const {
    if (committed_ + growth > settings_.max_memory_bytes) return false;
    return owner == nullptr || owner->memory + growth <= AddressShare();
  }

  // A write that grows the service's state past what is set aside for it is refused once the budget
  // (or the share of the room's creator) is spent. One that keeps its size (a turn counter replaced,
  // say), and any growth of a room within its reserve, still goes through, so matches in play go on.
  bool RefuseGrowth(Session& session, const Room* room, MessageType operation, std::size_t before,
                    std::size_t after) {
    if (after <= before) return false;
    const std::size_t growth = RoomBudget::Memory(after - before, 1);
    if (room != nullptr) {
      if (room->memory + growth <= settings_.room_reserve_bytes) return false;
      if (Fits(growth, room->creator)) return false;
    } else if (Fits(growth, nullptr)) {
      return false;
    }
    Fail(session, operation, ErrorCode::kLimitReached, "the server's memory budget is spent");
    return true;
  }

  // ---------------------------------------------------------------------------------------------------
  // Guessed names (see Settings::name_attempts_per_minute)

  Address& FindAddress(std::string_view name) {
    if (const auto it = addresses_.find(name); it != addresses_.end()) return it->second;
    const std::string network = PrefixOf(name);
    auto prefix = prefixes_.find(network);
    if (prefix == prefixes_.end())
      prefix = prefixes_.try_emplace(network, settings_.name_attempt_burst_per_prefix, Now()).first;
    ++prefix->second.addresses;
    return addresses_
        .try_emplace(std::string(name), settings_.name_attempt_burst_per_address,
                     settings_.rooms_per_minute_per_address, Now(), &prefix->second)
        .first->second;
  }

  // A name tried that found no room to enter, or a room made under a chosen name. False when it was one
  // too many for the connection itself: the peer has been closed.
  bool ChargeMiss(Session& session) {
    const Micros now = Now();
    Address& address = *session.address;
    address.last_miss = now;
    address.name_attempts.Take(now, PerSecond(settings_.name_attempts_per_minute_per_address),
                               settings_.name_attempt_burst_per_address);
    address.prefix->name_attempts.Take(now, PerSecond(settings_.name_attempts_per_minute_per_prefix),
                                       settings_.name_attempt_burst_per_prefix);
    if (!total_attempts_.Take(now, PerSecond(settings_.name_attempts_per_minute_total),
                              settings_.name_attempt_burst_total)) {
      if (!total_spent_at_) spdlog::warn("failed room names over the whole service past their bound");
      total_spent_at_ = now;
    }
    if (session.name_attempts.Take(now, PerSecond(settings_.name_attempts_per_minute),
                                   settings_.name_attempt_burst))
      return true;
    Kick(session, DisconnectCause::kTooManyFailedJoins);
    return false;
  }

  // Whether joins by name from this connection are refused for now, whatever the name: the misses of
  // its address, its network or the whole service. Decided before the name is looked up. (The
  // connection's own misses close it instead, at the one that finds its allowance spent.)
  bool Refused(const Session& session) const {
    const Micros now = Now();
    const Address& address = *session.address;
    if (address.name_attempts.Empty(now, PerSecond(settings_.name_attempts_per_minute_per_address),
                                    settings_.name_attempt_burst_per_address) ||
        address.prefix->name_attempts.Empty(now, PerSecond(settings_.name_attempts_per_minute_per_prefix),
                                            settings_.name_attempt_burst_per_prefix))
      return true;
    const auto recent = [&](const std::optional<Micros>& at) {
      return at && now - *at < settings_.guess_memory;
    };
    return recent(total_spent_at_) && recent(address.last_miss);
  }
  // A room is always open by name to the address it was made from.
  bool RefusedFor(const Session& session, const Room* room) const {
    return (room == nullptr || room->creator != session.address) && Refused(session);
  }

  void SweepAddresses() {
    const Micros now = Now();
    const double rate = PerSecond(settings_.name_attempts_per_minute_per_address);
    const double room_rate = PerSecond(settings_.rooms_per_minute_per_address);
    for (auto it = addresses_.begin(); it != addresses_.end();) {
      const Address& address = it->second;
      const bool forget = address.sessions == 0 && address.rooms_held == 0 &&
                          address.name_attempts.Full(now, rate, settings_.name_attempt_burst_per_address) &&
                          address.rooms.Full(now, room_rate, settings_.rooms_per_minute_per_address) &&
                          (!address.last_miss || now - *address.last_miss >= settings_.guess_memory);
      if (!forget) {
        ++it;
        continue;
      }
      --address.prefix->addresses;
      it = addresses_.erase(it);
    }
    const double prefix_rate = PerSecond(settings_.name_attempts_per_minute_per_prefix);
    std::erase_if(prefixes_, [&](const auto& entry) {
      return entry.second.addresses == 0 &&
             entry.second.name_attempts.Full(now, prefix_rate, settings_.name_attempt_burst_per_prefix);
    });
  }

  // Gives the heap that rooms and connections let go of back to the system, rather than keeping it for
  // a flood that may never come again.
  void TrimHeap(Micros now) {
    trim_mark_ = std::max(trim_mark_, memory_);
    if (trim_mark_ - memory_ < kTrimBytes || now < next_trim_) return;
    malloc_trim(0);
    trim_mark_ = memory_;
    next_trim_ = now + kTrimInterval;
  }

  // ---------------------------------------------------------------------------------------------------
  // Connections in no room

  void BecomeRoomless(Session& session) {
    session.roomless_since = Now();
    session.address->roomless.emplace(session.roomless_since, session.peer);
  }
  void EnterRoomFrom(Session& session) {
    session.address->roomless.erase({session.roomless_since, session.peer});
  }
  // Past the address's allowance of connections in no room, the one in no room longest makes way.
  void MakeWayAt(Address& address, PeerId newcomer) {
    while (address.roomless.size() > settings_.max_roomless_per_address) {
      const PeerId oldest = address.roomless.begin()->second;
      if (oldest == newcomer) break;
      Session* session = FindSession(oldest);
      assert(session != nullptr && !session->in_room());
      Kick(*session, DisconnectCause::kMadeWay);
    }
  }

  // Called when a session or a room goes, as either may be the last thing holding the partition.
  // The pointer may be dead afterwards.
  void ReleasePartition(Partition* partition) {
    if (partition->sessions == 0 && partition->rooms_by_name.empty()) partitions_.erase(partition->key);
  }

  // ---------------------------------------------------------------------------------------------------
  // Dispatch

  void Dispatch(Session& session, Message message) {
    // The branch is chosen at compile time for each message type, so a new client operation
    // without a Handle overload does not build. A message only the server may send ends the
    // connection. The handler may have destroyed the session, so nothing reads it afterwards.
    std::visit(
        [this, &session](auto&& body) {
          using M = std::decay_t<decltype(body)>;
          if constexpr (!IsClientOperation(M::kType)) {
            Kick(session, DisconnectCause::kProtocolViolation);
          } else if constexpr (std::is_same_v<M, Connect>) {
            Handle(session, std::forward<decltype(body)>(body));
          } else {
            // Handlers other than the one for Connect use session.partition, which is set by
            // Connect, so they must not run before it.
            if (!session.connected()) {
              Fail(session, M::kType, ErrorCode::kNotConnected);
              return;
            }
            Handle(session, std::forward<decltype(body)>(body));
          }
        },
        std::move(message));
  }

  bool ValidName(std::string_view name) const {
    return !name.empty() && name.size() <= settings_.max_name_bytes;
  }

  void Handle(Session& session, Connect&& m) {
    if (session.connected()) {
      Fail(session, m.kType, ErrorCode::kAlreadyConnected);
      return;
    }
    // An empty list admits any application id.
    const bool allowed = settings_.app_ids.empty() ||
                         std::ranges::find(settings_.app_ids, m.app_id) != settings_.app_ids.end();
    if (!ValidName(m.app_id) || m.app_version.size() > settings_.max_name_bytes || !allowed) {
      Kick(session, DisconnectCause::kInvalidApplication);
      return;
    }
    // The version is part of the key, so players of different versions of one application land in
    // different partitions and cannot find each other's rooms.
    auto key = std::make_pair(std::move(m.app_id), std::move(m.app_version));
    auto [it, inserted] = partitions_.try_emplace(key);
    // try_emplace copied the key into the map; the local one moves into the partition itself,
    // where ReleasePartition reads it to erase the entry.
    if (inserted) it->second.key = std::move(key);
    session.partition = &it->second;
    ++session.partition->sessions;
    SendTo(session.peer, Welcome{NowMs()});
  }

  void Handle(Session& session, SetNickName&& m) {
    if (m.nick_name.size() > settings_.max_name_bytes) {
      Fail(session, m.kType, ErrorCode::kInvalidRequest, "nick name too long");
      return;
    }
    Room* room = RoomOf(session);
    Actor* actor = room != nullptr ? room->FindActor(session.actor) : nullptr;
    // SetPlayerState takes the map by value, so it can overwrite both stored copies although this
    // reference points at one of them.
    const PropertyMap& properties = actor != nullptr ? actor->properties : session.properties;
    if (!SetPlayerState(session, room, m.kType, m.nick_name, properties)) return;
    if (room == nullptr) return;
    // The name is moved only now, after SetPlayerState has stored it. Nobody is excepted, so the
    // sender gets its own change back as well.
    Broadcast(*room, PlayerPropertiesChanged{NowMs(), session.actor, std::move(m.nick_name), {}});
  }

  void Handle(Session& session, SetPlayerProperties&& m) {
    Room* room = RoomOf(session);
    Actor* actor = room != nullptr ? room->FindActor(session.actor) : nullptr;
    std::optional<PropertyMap> applied = Applied(actor != nullptr ? actor->properties : session.properties,
                                                 m.properties, settings_.max_properties);
    if (!applied) {
      Fail(session, m.kType, ErrorCode::kLimitReached, "too many properties");
      return;
    }
    const std::string nick_name = actor != nullptr ? actor->nick_name : session.nick_name;
    if (!SetPlayerState(session, room, m.kType, nick_name, std::move(*applied))) return;
    if (room == nullptr) return;
    // Carries the change and not the resulting map, so receivers must merge it themselves and
    // treat nil as a removal.
    Broadcast(*room, PlayerPropertiesChanged{NowMs(), session.actor, std::nullopt, std::move(m.properties)});
  }

  // Gives the player (its connection, and its actor when in a room) this nick name and these
  // properties, unless that would pass the player's share of the entry event or the memory budget.
  // The connection keeps the latest state so that it follows the player into the next room.
  bool SetPlayerState(Session& session, Room* room, MessageType operation, const std::string& nick_name,
                      PropertyMap properties) {
    const std::size_t bytes = budget_.Actor(nick_name, properties);
    if (bytes > settings_.max_actor_state_bytes) {
      Fail(session, operation, ErrorCode::kLimitReached,
           "player state over " + std::to_string(settings_.max_actor_state_bytes) + " bytes");
      return false;
    }
    Actor* actor = room != nullptr ? room->FindActor(session.actor) : nullptr;
    const std::size_t before = actor != nullptr ? actor->entry_bytes : session.entry_bytes;
    if (RefuseGrowth(session, room, operation, before, bytes)) return false;
    session.nick_name = nick_name;
    session.properties = properties;
    Recount(session, bytes, session.properties);
    if (actor != nullptr) {
      actor->nick_name = nick_name;
      actor->properties = std::move(properties);
      actor->entry_bytes = bytes;
      Recount(*room, actor->memory, ActorMemory(*actor));
    }
    return true;
  }

  static std::size_t ActorMemory(const Actor& actor) {
    return RoomBudget::PropertiesMemory(actor.entry_bytes, actor.properties);
  }

  // Validates the options of a room about to be created; false answers the creator itself.
  bool ValidOptions(Session& session, JoinOperation op, const std::string& name, const RoomOptions& options) {
    const bool valid = options.max_players >= 0 && options.max_players <= settings_.max_actors_per_room &&
                       options.empty_room_ttl_ms >= 0 && options.player_ttl_ms >= 0 &&
                       options.properties.size() <= settings_.max_properties &&
                       budget_.RoomProperties(options.properties) <= settings_.max_room_state_bytes;
    if (!valid) {
      FailJoin(session, op, JoinError::kInvalidRequest, name);
      return false;
    }
    if (rooms_.size() >= settings_.max_rooms) {
      FailJoin(session, op, JoinError::kLimitReached, name);
      return false;
    }
    if (!Fits(settings_.room_reserve_bytes, nullptr)) {
      // Logged once per crossing, not per refusal: a full server is refused rooms many times a second.
      if (!memory_warned_)
        spdlog::warn("memory budget of {} bytes spent: refusing new rooms", settings_.max_memory_bytes);
      memory_warned_ = true;
      FailJoin(session, op, JoinError::kLimitReached, name);
      return false;
    }
    memory_warned_ = false;
    Address& address = *session.address;
    const Micros now = Now();
    const bool share = Fits(settings_.room_reserve_bytes, &address);
    if (!share ||
        session.rooms.Empty(now, PerSecond(settings_.rooms_per_minute), settings_.rooms_per_minute) ||
        address.rooms.Empty(now, PerSecond(settings_.rooms_per_minute_per_address),
                            settings_.rooms_per_minute_per_address)) {
      spdlog::debug("peer {}: room refused ({})", session.peer,
                    share ? "rooms per minute" : "its address's share of the memory budget");
      FailJoin(session, op, JoinError::kLimitReached, name);
      return false;
    }
    session.rooms.Take(now, PerSecond(settings_.rooms_per_minute), settings_.rooms_per_minute);
    address.rooms.Take(now, PerSecond(settings_.rooms_per_minute_per_address),
                       settings_.rooms_per_minute_per_address);
    return true;
  }

  void Handle(Session& session, CreateRoom&& m) {
    constexpr JoinOperation op = JoinOperation::kCreate;
    const std::string shown = m.name.value_or("");
    if (session.busy()) return FailJoin(session, op, JoinError::kAlreadyInRoom, shown);
    if (m.name && !ValidName(*m.name)) return FailJoin(session, op, JoinError::kInvalidRequest, shown);
    // A name the creator chose, taken or not, tells it whether the name exists.
    if (m.name && !ChargeMiss(session)) return;
    if (m.name && session.partition->rooms_by_name.contains(*m.name)) {
      return FailJoin(session, op, JoinError::kNameExists, shown);
    }
    if (!ValidOptions(session, op, shown, m.options)) return;
    if (m.name && fleet_ != nullptr) return StartClaim(session, op, std::move(*m.name), std::move(m.options));
    Room& room = MakeRoom(session, m.name ? std::move(*m.name) : GenerateName(*session.partition),
                          std::move(m.options));
    Enter(session, room, op, /*created=*/true);
  }

  void Handle(Session& session, JoinRoom&& m) {
    constexpr JoinOperation op = JoinOperation::kJoin;
    if (session.busy()) return FailJoin(session, op, JoinError::kAlreadyInRoom, m.name);
    Room* room = FindRoomByName(*session.partition, m.name);
    if (RefusedFor(session, room)) return FailJoin(session, op, JoinError::kTooManyAttempts, m.name);
    // A private room that is full or closed looks missing: "full" would confirm a guessed code.
    const bool hidden = room != nullptr && !room->visible && (!room->open || room->Full());
    if (room == nullptr || hidden) {
      if (ChargeMiss(session)) FailJoin(session, op, JoinError::kRoomNotFound, m.name);
      return;
    }
    JoinExisting(session, *room, op);
  }

  void Handle(Session& session, JoinOrCreateRoom&& m) {
    constexpr JoinOperation op = JoinOperation::kJoinOrCreate;
    if (session.busy()) return FailJoin(session, op, JoinError::kAlreadyInRoom, m.name);
    if (!ValidName(m.name)) return FailJoin(session, op, JoinError::kInvalidRequest, m.name);
    if (Room* room = FindRoomByName(*session.partition, m.name)) {
      // Refused as a room taken by others would be: this step has to say the name is in use (a fresh
      // code is made under it otherwise), but it must not let a guesser in.
      if (RefusedFor(session, room)) {
        if (ChargeMiss(session)) FailJoin(session, op, JoinError::kRoomClosed, m.name);
        return;
      }
      return JoinExisting(session, *room, op);
    }
    // Creating a room of a chosen name is as good a probe as failing to join it, but it is never
    // refused for others' misses: a neighbour of a guesser still makes its private room.
    if (!ChargeMiss(session)) return;
    if (!ValidOptions(session, op, m.name, m.options)) return;
    if (fleet_ != nullptr) return StartClaim(session, op, std::move(m.name), std::move(m.options));
    Room& room = MakeRoom(session, std::move(m.name), std::move(m.options));
    Enter(session, room, op, /*created=*/true);
  }

  void Handle(Session& session, JoinRandomRoom&& m) {
    constexpr JoinOperation op = JoinOperation::kJoinRandom;
    if (session.busy()) return FailJoin(session, op, JoinError::kAlreadyInRoom, "");
    for (const auto& [sequence, id] : session.partition->joinable) {
      Room* room = FindRoom(id);
      assert(room != nullptr && room->Joinable() && "the joinable index is stale");
      if (m.expected_max_players == 0 || room->max_players == m.expected_max_players) {
        Enter(session, *room, op, /*created=*/false);
        return;
      }
    }
    if (!m.create) return FailJoin(session, op, JoinError::kNoRandomRoom, "");
    // Made here, in the same step that found no room, so a second searcher read after this one joins it
    // instead of making a room of its own.
    const RoomOptions& options = *m.create;
    const bool matchable = options.visible && options.open &&
                           (m.expected_max_players == 0 || options.max_players == m.expected_max_players);
    if (!matchable) return FailJoin(session, op, JoinError::kInvalidRequest, "");
    if (!ValidOptions(session, op, "", options)) return;
    Room& room = MakeRoom(session, GenerateName(*session.partition), std::move(*m.create));
    Enter(session, room, op, /*created=*/true);
  }

  // ---------------------------------------------------------------------------------------------------
  // Names across the fleet

  // The room is made when the fleet grants the name; the connection may do nothing else of rooms
  // meanwhile. Its allowances (misses, rooms per minute) were charged as for a room made at once.
  void StartClaim(Session& session, JoinOperation op, std::string name, RoomOptions options) {
    const Fleet::Ticket ticket = next_ticket_++;
    session.claiming = ticket;
    const FleetPartition partition = session.partition->key;
    fleet_->Claim(ticket, partition, name);
    pending_claims_.emplace(ticket,
                            PendingClaim{session.peer, op, std::move(name), std::move(options), partition});
  }

  void Claimed(const Fleet::Answer& answer) {
    const auto it = pending_claims_.find(answer.ticket);
    if (it == pending_claims_.end()) return;
    PendingClaim claim = std::move(it->second);
    pending_claims_.erase(it);
    const bool granted = answer.claim == NameClaim::kGranted;
    Session* session = FindSession(claim.peer);
    if (session == nullptr || session->claiming != answer.ticket) {
      // Its creator went away meanwhile: a name nobody will use must not stay locked across the fleet.
      if (granted && !HeldHere(claim.partition, claim.name)) fleet_->Release(claim.partition, claim.name);
      return;
    }
    session->claiming = 0;
    // Another connection here made a room of that name while this one waited: the room is here, so
    // this is the local case of a taken name.
    if (Room* room = FindRoomByName(*session->partition, claim.name)) {
      if (claim.op == JoinOperation::kCreate)
        return FailJoin(*session, claim.op, JoinError::kNameExists, claim.name);
      return JoinExisting(*session, *room, claim.op);
    }
    switch (answer.claim) {
      case NameClaim::kGranted:
        break;
      case NameClaim::kTaken:
        // The room is on another service: this one can neither make it nor let the player in.
        return FailJoin(*session, claim.op,
                        claim.op == JoinOperation::kCreate ? JoinError::kNameExists : JoinError::kRoomClosed,
                        claim.name);
      case NameClaim::kUnavailable:
        spdlog::info("peer {}: room name not claimed: the fleet's store is unreachable", session->peer);
        return FailJoin(*session, claim.op, JoinError::kUnavailable, claim.name);
    }
    // The room count and the budget may have moved while the claim travelled.
    if (rooms_.size() >= settings_.max_rooms || !Fits(settings_.room_reserve_bytes, nullptr)) {
      fleet_->Release(claim.partition, claim.name);
      return FailJoin(*session, claim.op, JoinError::kLimitReached, claim.name);
    }
    Room& room = MakeRoom(*session, std::move(claim.name), std::move(claim.options));
    room.claimed = true;
    Enter(*session, room, claim.op, /*created=*/true);
  }

  bool HeldHere(const FleetPartition& partition, const std::string& name) {
    const auto it = partitions_.find(partition);
    return it != partitions_.end() && it->second.rooms_by_name.contains(name);
  }

  // What the directory weighs: connections, rooms, and the random rooms waiting for a second player.
  FleetLoad Load() const {
    FleetLoad load;
    load.peers = sessions_.size();
    load.rooms = rooms_.size();
    for (const auto& [key, partition] : partitions_) {
      if (!partition.joinable.empty()) load.waiting.emplace(key, partition.joinable.size());
    }
    return load;
  }

  void Handle(Session& session, LeaveRoom&& m) {
    if (!session.in_room()) return Fail(session, m.kType, ErrorCode::kNotInRoom);
    Depart(session, m.inactive);
    SendTo(session.peer, LeftRoom{NowMs()});
    MakeWayAt(*session.address, session.peer);
  }

  void Handle(Session& session, RejoinRoom&& m) {
    constexpr JoinOperation op = JoinOperation::kRejoin;
    if (session.busy()) return FailJoin(session, op, JoinError::kAlreadyInRoom, m.name);
    Room* room = FindRoomByName(*session.partition, m.name);
    Actor* actor = room != nullptr ? room->FindActor(m.actor) : nullptr;
    // The token cannot be guessed, so a player coming back with its own is let in whatever others
    // behind its address tried; every other answer waits, like a join by name.
    const bool own = actor != nullptr && SameToken(actor->rejoin_token, m.token);
    if (!own && Refused(session)) return FailJoin(session, op, JoinError::kTooManyAttempts, m.name);
    if (room == nullptr) {
      if (ChargeMiss(session)) FailJoin(session, op, JoinError::kRoomNotFound, m.name);
      return;
    }
    if (!own) {
      if (ChargeMiss(session)) FailJoin(session, op, JoinError::kRejoinRefused, m.name);
      return;
    }
    if (actor->active()) {
      // The old connection has not timed out yet (or is someone's second client): the newest one wins.
      Session* old = FindSession(actor->peer);
      assert(old != nullptr);
      old->room = 0;
      old->actor = 0;
      actor->peer = 0;
      Kick(*old, DisconnectCause::kRejoinedElsewhere);
    }
    actor->peer = session.peer;
    EnterRoomFrom(session);
    session.room = room->id;
    session.actor = actor->number;
    room->empty_since.reset();
    const bool new_master = room->master == 0;
    if (new_master) room->master = actor->number;
    SendTo(session.peer, Entered(*room, *actor, op, /*created=*/false));
    Broadcast(*room, PlayerEntered{NowMs(), Info(*actor), /*rejoined=*/true}, actor->number);
    UpdateJoinable(*room);
  }

  void Handle(Session& session, SetRoomProperties&& m) {
    Room* room = RoomOf(session);
    if (room == nullptr) return Fail(session, m.kType, ErrorCode::kNotInRoom);
    if (m.expected) {
      for (const auto& [key, expected] : *m.expected) {
        const auto current = room->properties.find(key);
        const bool matches = std::holds_alternative<std::monostate>(expected)
                                 ? current == room->properties.end()
                                 : current != room->properties.end() && current->second == expected;
        if (!matches) return Fail(session, m.kType, ErrorCode::kPropertyMismatch, key);
      }
    }
    for (const std::string& key : m.stamp_server_time) m.properties.insert_or_assign(key, Value{NowMs()});
    std::optional<PropertyMap> applied = Applied(room->properties, m.properties, settings_.max_properties);
    if (!applied) return Fail(session, m.kType, ErrorCode::kLimitReached, "too many properties");
    const std::size_t bytes = budget_.RoomProperties(*applied);
    if (room->StateBytes(budget_.view_owner()) - room->properties_bytes + bytes >
        settings_.max_room_state_bytes) {
      return Fail(session, m.kType, ErrorCode::kLimitReached, RoomStateFull());
    }
    if (RefuseGrowth(session, room, m.kType, room->properties_bytes, bytes)) return;
    room->properties = std::move(*applied);
    room->properties_bytes = bytes;
    Recount(*room, room->properties_memory, RoomBudget::PropertiesMemory(bytes, room->properties));
    if (m.visible) room->visible = *m.visible;
    if (m.open) room->open = *m.open;
    UpdateJoinable(*room);
    Broadcast(*room,
              RoomPropertiesChanged{NowMs(), session.actor, std::move(m.properties), m.visible, m.open});
  }

  void Handle(Session& session, RemoteCall&& m) {
    Room* room = RoomOf(session);
    if (room == nullptr) return Fail(session, m.kType, ErrorCode::kNotInRoom);
    MatchBegun(*room, session);
    const RelayedCall call{NowMs(), session.actor, m.view_id, std::move(m.method), std::move(m.args)};
    if (m.target == Target::kActor) {
      // A call to oneself already ran on the sender; one to an absent actor has nobody to run it.
      if (m.target_actor == session.actor) return;
      const Actor* target = room->FindActor(m.target_actor);
      if (target == nullptr || !target->active()) return;
      SendTo(target->peer, call);
      ++stats_.calls_relayed;
      return;
    }
    for (const auto& [number, actor] : room->actors) {
      if (!actor.active() || number == session.actor) continue;
      SendTo(actor.peer, call);
      ++stats_.calls_relayed;
    }
  }

  void Handle(Session& session, Instantiate&& m) {
    Room* room = RoomOf(session);
    if (room == nullptr) return Fail(session, m.kType, ErrorCode::kNotInRoom);
    MatchBegun(*room, session);
    if (m.view_ids.empty() || m.view_ids.size() > settings_.max_views_per_object) {
      return Fail(session, m.kType, ErrorCode::kInvalidRequest, "view count");
    }
    if (room->objects.size() >= settings_.max_objects_per_room) {
      return Fail(session, m.kType, ErrorCode::kLimitReached, "too many objects");
    }
    if (room->views.size() + m.view_ids.size() > settings_.max_views_per_room) {
      return Fail(session, m.kType, ErrorCode::kLimitReached, "too many views");
    }
    for (std::size_t i = 0; i < m.view_ids.size(); ++i) {
      const std::int32_t view = m.view_ids[i];
      const bool repeated = std::find(m.view_ids.begin(), m.view_ids.begin() + static_cast<std::ptrdiff_t>(i),
                                      view) != m.view_ids.begin() + static_cast<std::ptrdiff_t>(i);
      if (view <= 0 || repeated || room->views.contains(view)) {
        return Fail(session, m.kType, ErrorCode::kViewIdInUse, std::to_string(view));
      }
    }
    CachedObject cached{NetworkObject{session.actor, std::move(m.template_name), m.position, m.rotation,
                                      std::move(m.view_ids), std::move(m.data)}};
    cached.entry_bytes = budget_.Object(cached.object);
    const std::size_t views_bytes = cached.object.view_ids.size() * budget_.view_owner();
    if (room->StateBytes(budget_.view_owner()) + cached.entry_bytes + views_bytes >
        settings_.max_room_state_bytes) {
      return Fail(session, m.kType, ErrorCode::kLimitReached, RoomStateFull());
    }
    if (RefuseGrowth(session, room, m.kType, 0, cached.entry_bytes)) return;
    const std::uint64_t object_id = room->next_object++;
    for (const std::int32_t view : cached.object.view_ids)
      room->views.emplace(view, ViewRecord{session.actor, object_id});
    std::size_t memory = 0;
    Recount(*room, memory, RoomBudget::ObjectMemory(cached.entry_bytes, cached.object));
    cached.memory = memory;
    room->objects_bytes += cached.entry_bytes;
    const CachedObject& stored = room->objects.emplace(object_id, std::move(cached)).first->second;
    Broadcast(*room, Instantiated{NowMs(), stored.object}, session.actor);
  }

  void Handle(Session& session, DestroyObject&& m) {
    Room* room = RoomOf(session);
    if (room == nullptr) return Fail(session, m.kType, ErrorCode::kNotInRoom);
    const auto view = room->views.find(m.view_id);
    const auto object =
        view == room->views.end() ? room->objects.end() : room->objects.find(view->second.object);
    // An object is addressed by its first view only: with views {5, 6}, destroying 5 works and
    // destroying 6 is answered as an unknown view.
    if (object == room->objects.end() || object->second.object.view_ids.front() != m.view_id) {
      return Fail(session, m.kType, ErrorCode::kUnknownView, std::to_string(m.view_id));
    }
    if (room->EffectiveOwner(m.view_id) != session.actor && room->master != session.actor) {
      return Fail(session, m.kType, ErrorCode::kNotOwner, std::to_string(m.view_id));
    }
    // The views go first, while the object that lists them still exists; Entered relies on object
    // views and their records appearing and vanishing together.
    for (const std::int32_t id : object->second.object.view_ids) room->views.erase(id);
    room->objects_bytes -= object->second.entry_bytes;
    Recount(*room, object->second.memory, 0);
    room->objects.erase(object);
    Broadcast(*room, ObjectDestroyed{NowMs(), session.actor, m.view_id}, session.actor);
  }

  void Handle(Session& session, TransferOwnership&& m) {
    Room* room = RoomOf(session);
    if (room == nullptr) return Fail(session, m.kType, ErrorCode::kNotInRoom);
    if (m.view_id <= 0) return Fail(session, m.kType, ErrorCode::kUnknownView, std::to_string(m.view_id));
    if (room->FindActor(m.new_owner) == nullptr) {
      return Fail(session, m.kType, ErrorCode::kInvalidTarget, std::to_string(m.new_owner));
    }
    if (room->EffectiveOwner(m.view_id) != session.actor && room->master != session.actor) {
      return Fail(session, m.kType, ErrorCode::kNotOwner, std::to_string(m.view_id));
    }
    auto view = room->views.find(m.view_id);
    if (view == room->views.end()) {
      // A scene view gets a record of its own, which may become a line of the entry event.
      if (room->views.size() >= settings_.max_views_per_room) {
        return Fail(session, m.kType, ErrorCode::kLimitReached, "too many views");
      }
      if (room->StateBytes(budget_.view_owner()) + budget_.view_owner() > settings_.max_room_state_bytes) {
        return Fail(session, m.kType, ErrorCode::kLimitReached, RoomStateFull());
      }
      if (RefuseGrowth(session, room, m.kType, 0, budget_.view_owner())) return;
      view = room->views.emplace(m.view_id, ViewRecord{}).first;
      Recount(*room, room->scene_views_memory, room->scene_views_memory + RoomBudget::kEntryMemory);
    }
    view->second.owner = m.new_owner;
    Broadcast(*room, OwnershipChanged{NowMs(), session.actor, m.view_id, m.new_owner}, session.actor);
  }

  void Handle(Session& session, StreamTransform&& m) {
    // A single pose goes out as a batch of one, so receivers handle one kind of stream message.
    RelayPoses(session, {StreamPose{m.view_id, m.sequence, m.position, m.rotation}});
  }

  void Handle(Session& session, StreamBatch&& m) { RelayPoses(session, std::move(m.poses)); }

  // Streams are fire-and-forget: a pose for a view the sender does not control (a stale one just after
  // an ownership change, say) is dropped quietly, and the rest of its batch still goes, as one event.
  void RelayPoses(Session& session, std::vector<StreamPose> poses) {
    Room* room = RoomOf(session);
    if (room == nullptr) return;
    std::erase_if(
        poses, [&](const StreamPose& pose) { return room->EffectiveOwner(pose.view_id) != session.actor; });
    if (poses.empty()) return;
    const StreamBatchUpdate update{NowMs(), session.actor, std::move(poses)};
    for (const auto& [number, actor] : room->actors) {
      if (!actor.active() || number == session.actor) continue;
      SendTo(actor.peer, update);
      ++stats_.stream_batches_relayed;
      // Counts per receiver: two poses sent to three others add 3 to the batches and 6 to the
      // updates.
      stats_.stream_updates_relayed += update.poses.size();
    }
  }

  void Handle(Session& session, Ping&& m) { SendTo(session.peer, Pong{NowMs(), m.client_time}); }

  // ---------------------------------------------------------------------------------------------------
  // Rooms

  Room* FindRoomByName(Partition& partition, const std::string& name) {
    const auto it = partition.rooms_by_name.find(name);
    return it == partition.rooms_by_name.end() ? nullptr : FindRoom(it->second);
  }

  // Draws one 32-bit word per four bytes and writes its bytes from the lowest up, two digits each:
  // a low byte of 0x3a gives "3a". RandomHex(8) uses two words and returns 16 characters. The
  // second loop condition stops a length that is not a multiple of four in mid-word.
  std::string RandomHex(std::size_t bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; i += 4) {
      std::uint32_t word = NextRandom();
      for (std::size_t k = 0; k < 4 && i + k < bytes; ++k, word >>= 8) {
        out.push_back(kDigits[(word >> 4) & 0xf]);
        out.push_back(kDigits[word & 0xf]);
      }
    }
    return out;
  }

  std::uint32_t NextRandom() {
    return seeded_ ? static_cast<std::uint32_t>((*seeded_)() >> 32) : static_cast<std::uint32_t>(random_());
  }

  std::string GenerateName(const Partition& partition) {
    std::string name;
    do {
      name = RandomHex(8);
    } while (partition.rooms_by_name.contains(name));
    return name;
  }

  Room& MakeRoom(Session& creator, std::string name, RoomOptions&& options) {
    Partition& partition = *creator.partition;
    auto room = std::make_unique<Room>();
    room->id = next_room_id_++;
    room->sequence = room->id;
    room->partition = &partition;
    room->creator = creator.address;
    ++room->creator->rooms_held;
    // The reserve is set aside at once: Recount moves only what passes it.
    committed_ += settings_.room_reserve_bytes;
    room->creator->memory += settings_.room_reserve_bytes;
    room->name = std::move(name);
    room->max_players = options.max_players == 0 ? settings_.max_actors_per_room : options.max_players;
    room->visible = options.visible;
    room->open = options.open;
    // Clamped in milliseconds first: a huge requested value must not overflow on the way to microseconds.
    room->empty_room_ttl =
        std::chrono::milliseconds(std::min(options.empty_room_ttl_ms, Millis(settings_.max_empty_room_ttl)));
    room->player_ttl =
        std::chrono::milliseconds(std::min(options.player_ttl_ms, Millis(settings_.max_player_ttl)));
    room->properties = std::move(options.properties);
    room->properties_bytes = budget_.RoomProperties(room->properties);
    std::size_t fixed = 0;
    Recount(*room, fixed, RoomBudget::kRoomMemory + room->name.size());
    Recount(*room, room->properties_memory,
            RoomBudget::PropertiesMemory(room->properties_bytes, room->properties));
    partition.rooms_by_name.emplace(room->name, room->id);
    Room& ref = *room;
    rooms_.emplace(room->id, std::move(room));
    return ref;
  }

  std::string RoomStateFull() const {
    return "room state over " + std::to_string(settings_.max_room_state_bytes) + " bytes";
  }

  void DestroyRoom(Room& room) {
    if (room.claimed) fleet_->Release(room.partition->key, room.name);
    memory_ -= room.memory;
    committed_ -= Footprint(room);
    room.creator->memory -= Footprint(room);
    --room.creator->rooms_held;
    Partition* partition = room.partition;
    partition->joinable.erase({room.sequence, room.id});
    partition->rooms_by_name.erase(room.name);
    rooms_.erase(room.id);
    ReleasePartition(partition);
  }

  // Brings the index in line with the room's present state and may be called any number of times.
  // It must follow each change to the actors, visible or open, or JoinRandomRoom meets a stale
  // entry.
  void UpdateJoinable(const Room& room) {
    const std::pair<std::uint64_t, RoomId> entry{room.sequence, room.id};
    if (room.Joinable()) {
      room.partition->joinable.insert(entry);
    } else {
      room.partition->joinable.erase(entry);
    }
  }

  void JoinExisting(Session& session, Room& room, JoinOperation op) {
    if (!room.open || room.Full()) {
      if (!ChargeMiss(session)) return;
      return FailJoin(session, op, room.open ? JoinError::kRoomFull : JoinError::kRoomClosed, room.name);
    }
    Enter(session, room, op, /*created=*/false);
  }

  void Enter(Session& session, Room& room, JoinOperation op, bool created) {
    Actor actor;
    actor.number = room.next_actor++;
    actor.peer = session.peer;
    actor.nick_name = session.nick_name;
    actor.properties = session.properties;
    actor.rejoin_token = RandomHex(16);
    // Within the player's share by construction: the connection's state was bounded when it was set.
    actor.entry_bytes = session.entry_bytes;
    Actor& entered = room.actors.emplace(actor.number, std::move(actor)).first->second;
    Recount(room, entered.memory, ActorMemory(entered));
    EnterRoomFrom(session);
    session.room = room.id;
    session.actor = entered.number;
    room.empty_since.reset();
    if (room.master == 0) room.master = entered.number;
    if (room.master == entered.number) room.withheld = session.squats >= settings_.squat_strikes;
    if (op == JoinOperation::kJoinRandom && !created && room.Full()) room.filled_at = Now();
    SendTo(session.peer, Entered(room, entered, op, created));
    Broadcast(room, PlayerEntered{NowMs(), Info(entered), /*rejoined=*/false}, entered.number);
    UpdateJoinable(room);
  }

  static ActorInfo Info(const Actor& actor) {
    return ActorInfo{actor.number, actor.nick_name, actor.properties, !actor.active()};
  }

  RoomEntered Entered(const Room& room, const Actor& actor, JoinOperation op, bool created) const {
    RoomEntered m;
    m.server_time = NowMs();
    m.operation = op;
    m.created = created;
    m.room = RoomInfo{room.name,
                      room.max_players,
                      room.visible,
                      room.open,
                      Millis(room.empty_room_ttl),
                      Millis(room.player_ttl),
                      room.properties};
    m.actor = actor.number;
    m.master = room.master;
    for (const auto& [number, a] : room.actors) m.actors.push_back(Info(a));
    for (const auto& [id, cached] : room.objects) m.objects.push_back(cached.object);
    // Lists only views whose owner is no longer the creator, as the rest follow from the object.
    // If actor 1 created views 5 and 6 and gave 6 to actor 2, the one entry is {6, 2}.
    for (const auto& [id, cached] : room.objects) {
      for (const std::int32_t view : cached.object.view_ids) {
        const std::int32_t owner = room.views.at(view).owner;
        if (owner != cached.object.creator) m.view_owners.push_back(ViewOwner{view, owner});
      }
    }
    std::vector<ViewOwner> scene_views;
    for (const auto& [view, record] : room.views) {
      // Object 0 marks a view that belongs to no object created in the room and got its record
      // from TransferOwnership.
      if (record.object == 0) scene_views.push_back(ViewOwner{view, record.owner});
    }
    std::ranges::sort(scene_views, {}, &ViewOwner::view_id);
    m.view_owners.insert(m.view_owners.end(), scene_views.begin(), scene_views.end());
    // Goes to its own player alone; Info leaves the token out of what others see.
    m.rejoin_token = actor.rejoin_token;
    return m;
  }

  // Takes the session's actor out of its room: inactive (it may rejoin within the player time-to-live)
  // or for good. Hands the master role on and may end the room.
  void Depart(Session& session, bool keep_inactive) {
    Room* room = RoomOf(session);
    if (room == nullptr) return;
    const std::int32_t number = session.actor;
    CountSquat(*room, number);
    session.room = 0;
    session.actor = 0;
    BecomeRoomless(session);
    Actor* actor = room->FindActor(number);
    assert(actor != nullptr && actor->peer == session.peer);
    actor->peer = 0;
    if (keep_inactive && room->player_ttl > Micros::zero()) {
      actor->inactive_until = Now() + room->player_ttl;
      Schedule(actor->inactive_until, TimerKind::kRoom, room->id);
      Broadcast(*room, PlayerLeft{NowMs(), number, /*inactive=*/true});
      AfterDeparture(*room, number);
    } else {
      RemoveActor(*room, number);
    }
    CheckEmpty(*room);
  }

  // The master has sent something of a match since the room filled.
  void MatchBegun(Room& room, const Session& session) {
    if (room.filled_at && session.actor == room.master) room.filled_at.reset();
  }

  // `number` leaves a room that filled and saw nothing of a match from its master: a squat by the
  // master when the master goes first, or when the joiner gave it the grace to begin.
  void CountSquat(Room& room, std::int32_t number) {
    if (!room.filled_at) return;
    const bool counts = number == room.master || Now() - *room.filled_at >= settings_.match_start_grace;
    room.filled_at.reset();
    const Actor* master = room.FindActor(room.master);
    Session* holder = master != nullptr ? FindSession(master->peer) : nullptr;
    if (!counts || holder == nullptr) return;
    if (++holder->squats == settings_.squat_strikes) {
      spdlog::info("peer {}: filled {} rooms and began no match; its rooms are no longer offered",
                   holder->peer, holder->squats);
    }
    if (holder->squats >= settings_.squat_strikes && number != room.master) {
      room.withheld = true;
      UpdateJoinable(room);
    }
  }

  void RemoveActor(Room& room, std::int32_t number) {
    Recount(room, room.actors.at(number).memory, 0);
    room.actors.erase(number);
    Broadcast(room, PlayerLeft{NowMs(), number, /*inactive=*/false});
    // Comes before the loop below, which hands views to room.master and needs the new master there
    // if the old one just left.
    AfterDeparture(room, number);
    // Objects outlive their creator; whatever it still owned passes to the room (its master).
    for (auto& [view, record] : room.views) {
      // An actor that is merely inactive keeps its views; they pass on only when it is removed for
      // good. The 0 in the event stands for the room, as no player asked for the change.
      if (record.owner != number) continue;
      record.owner = room.master;
      Broadcast(room, OwnershipChanged{NowMs(), 0, view, room.master});
    }
  }

  void AfterDeparture(Room& room, std::int32_t number) {
    if (room.master == number) {
      room.master = room.LowestActive();
      Broadcast(room, MasterChanged{NowMs(), room.master});
      const Actor* master = room.FindActor(room.master);
      const Session* holder = master != nullptr ? FindSession(master->peer) : nullptr;
      room.withheld = holder != nullptr && holder->squats >= settings_.squat_strikes;
    }
    UpdateJoinable(room);
  }

  void CheckEmpty(Room& room) {
    // An empty_since that is already set is kept, so a later call does not restart the countdown.
    if (room.ActiveCount() > 0 || room.empty_since) return;
    room.empty_since = Now();
    Schedule(Now() + room.empty_room_ttl, TimerKind::kRoom, room.id);
    // Lets a room with a time-to-live of zero and no inactive actors end right away instead of at
    // the next Tick. The room may be gone when this returns.
    ExpireRoom(room);
  }

  // Removes inactive actors whose time ran out and the room itself once it is due.
  void ExpireRoom(Room& room) {
    const Micros now = Now();
    // Collected first, because RemoveActor erases from the map being walked.
    std::vector<std::int32_t> expired;
    for (const auto& [number, actor] : room.actors) {
      if (!actor.active() && actor.inactive_until <= now) expired.push_back(number);
    }
    for (const std::int32_t number : expired) RemoveActor(room, number);
    // Inactive actors hold the room beyond its own time. With 10 s for the empty room and 60 s for
    // players, a last player who drops at 0 s keeps it past the timer at 10 s; at 60 s the actor
    // expires and the room goes with it.
    if (room.ActiveCount() > 0 || room.HasInactive() || !room.empty_since) return;
    if (*room.empty_since + room.empty_room_ttl <= now) DestroyRoom(room);
  }

  const Clock& clock_;
  Outbox& outbox_;
  Settings settings_;
  const RoomBudget budget_;
  Fleet* const fleet_;  // null: a service alone
  // Named rooms waiting for the fleet's answer, by ticket.
  struct PendingClaim {
    PeerId peer = 0;
    JoinOperation op = JoinOperation::kCreate;
    std::string name;
    RoomOptions options;
    FleetPartition partition;
  };
  std::unordered_map<Fleet::Ticket, PendingClaim> pending_claims_;
  Fleet::Ticket next_ticket_ = 1;
  std::unordered_map<PeerId, Session> sessions_;
  std::map<std::string, Address, std::less<>> addresses_;
  std::map<std::string, Prefix, std::less<>> prefixes_;
  internal::TokenBucket total_attempts_{settings_.name_attempt_burst_total, Micros{0}};
  std::optional<Micros> total_spent_at_;  // the last miss that found the service-wide bucket empty
  std::size_t memory_ = 0;                // the sum of every room's and connection's estimate
  // What the budget is measured against: connections' estimates and every room's footprint.
  std::size_t committed_ = 0;
  std::size_t trim_mark_ = 0;  // the highest estimate since the heap was last trimmed
  Micros next_trim_{0};
  bool memory_warned_ = false;
  std::map<std::pair<std::string, std::string>, Partition> partitions_;
  std::unordered_map<RoomId, std::unique_ptr<Room>> rooms_;
  // Starts at 1 because a session's room is set to 0 when it is in none.
  RoomId next_room_id_ = 1;
  // std::greater turns the queue around, so the earliest timer is on top.
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  // Rejoin tokens must not be predictable, so they come from the system's entropy source.
  std::random_device random_;
  std::optional<std::mt19937_64> seeded_;
  ServiceStats stats_;
  bool shut_down_ = false;  // Shutdown has closed every peer
};

Service::Service(const Clock& clock, Outbox& outbox, Settings settings, Fleet* fleet)
    : impl_(std::make_unique<Impl>(clock, outbox, std::move(settings), fleet)) {}
Service::~Service() = default;

void Service::OnPeerConnected(PeerId peer, std::string_view address) {
  impl_->OnPeerConnected(peer, address);
}
void Service::OnPeerConnectedToFullHost(PeerId peer, std::string_view address,
                                        const std::function<bool(PeerId)>& same_host) {
  impl_->OnPeerConnectedToFullHost(peer, address, same_host);
}
void Service::OnPeerDisconnected(PeerId peer) {
  impl_->OnPeerDisconnected(peer);
}
void Service::OnFrame(PeerId peer, std::span<const std::uint8_t> frame) {
  impl_->OnFrame(peer, frame);
}
void Service::OnOversizedFrame(PeerId peer) {
  impl_->OnOversizedFrame(peer);
}
void Service::OnMessage(PeerId peer, protocol::Message message) {
  impl_->OnMessage(peer, std::move(message));
}
void Service::Tick() {
  impl_->Tick();
}
void Service::Shutdown() {
  impl_->Shutdown();
}
ServiceStats Service::stats() const {
  return impl_->stats();
}
const Settings& Service::settings() const {
  return impl_->settings();
}

}  // namespace rooms
