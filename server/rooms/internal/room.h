// The service's state: partitions (one per application id and version), rooms, actors, views, sessions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "protocol/message.h"
#include "rooms/clock.h"
#include "rooms/internal/token_bucket.h"
#include "rooms/outbox.h"

namespace rooms::internal {

using RoomId = std::uint64_t;
struct Address;

// Players only meet players of the same application id and version.
struct Partition {
  std::pair<std::string, std::string> key;  // application id, version
  std::unordered_map<std::string, RoomId> rooms_by_name;
  // Rooms random matchmaking may pick, oldest first: (creation sequence, id).
  std::set<std::pair<std::uint64_t, RoomId>> joinable;
  std::size_t sessions = 0;
};

struct Actor {
  std::int32_t number = 0;
  PeerId peer = 0;  // 0 while inactive
  std::string nick_name;
  protocol::PropertyMap properties;
  std::string rejoin_token;
  Micros inactive_until{0};
  std::size_t entry_bytes = 0;  // of nick name and properties in the entry event (RoomBudget::Actor)
  std::size_t memory = 0;       // estimated, counted in its room's

  bool active() const { return peer != 0; }
};

// Owner 0 means "the room": the master client acts for it. Views the room never saw (scene objects
// present on every device) behave the same way.
struct ViewRecord {
  std::int32_t owner = 0;
  std::uint64_t object = 0;  // 0: a scene view whose ownership was transferred explicitly
};

// A creation as the room caches it for joiners, with what it costs.
struct CachedObject {
  protocol::NetworkObject object;
  std::size_t entry_bytes = 0;
  std::size_t memory = 0;
};

struct Room {
  RoomId id = 0;
  std::uint64_t sequence = 0;
  Partition* partition = nullptr;
  Address* creator = nullptr;  // whose share of the memory budget the room's state is counted in
  std::string name;
  std::int32_t max_players = 0;
  bool visible = true;
  bool open = true;
  Micros empty_room_ttl{0};
  Micros player_ttl{0};
  protocol::PropertyMap properties;

  std::map<std::int32_t, Actor> actors;  // by number, so "the lowest active" is a scan from the front
  std::int32_t next_actor = 1;
  std::int32_t master = 0;

  std::map<std::uint64_t, CachedObject> objects;  // by creation order
  std::uint64_t next_object = 1;
  std::unordered_map<std::int32_t, ViewRecord> views;

  // The shared part of the entry event (see RoomBudget): properties and objects as measured, and a
  // view-owner line reserved for every view record.
  std::size_t properties_bytes = 0;
  std::size_t objects_bytes = 0;
  // Estimated heap of the room, its actors included; the service sums these.
  std::size_t memory = 0;
  std::size_t properties_memory = 0;
  std::size_t scene_views_memory = 0;

  // Set while no actor is active.
  std::optional<Micros> empty_since;

  // From the moment a random join filled the room until its master sends anything of a match (a call,
  // a creation): a departure meanwhile may be a squat (Settings::squat_strikes).
  std::optional<Micros> filled_at;
  // Not offered to random matchmaking: its master's connection keeps filling rooms it never plays.
  bool withheld = false;
  // Its name is held across the fleet for this service, and is let go of with the room.
  bool claimed = false;

  std::size_t ActiveCount() const {
    std::size_t n = 0;
    for (const auto& [number, actor] : actors) n += actor.active() ? 1 : 0;
    return n;
  }
  bool HasInactive() const {
    for (const auto& [number, actor] : actors) {
      if (!actor.active()) return true;
    }
    return false;
  }
  // Inactive actors keep their place: a rejoin must always fit.
  bool Full() const { return actors.size() >= static_cast<std::size_t>(max_players); }
  bool Joinable() const { return visible && open && !Full() && ActiveCount() > 0 && !withheld; }
  std::size_t StateBytes(std::size_t view_owner_bytes) const {
    return properties_bytes + objects_bytes + views.size() * view_owner_bytes;
  }
  std::int32_t LowestActive() const {
    for (const auto& [number, actor] : actors) {
      if (actor.active()) return number;
    }
    return 0;
  }
  std::int32_t EffectiveOwner(std::int32_t view_id) const {
    const auto it = views.find(view_id);
    const std::int32_t owner = it == views.end() ? 0 : it->second.owner;
    return owner == 0 ? master : owner;
  }
  Actor* FindActor(std::int32_t number) {
    const auto it = actors.find(number);
    return it == actors.end() ? nullptr : &it->second;
  }
};

// A network prefix (a /24, or an IPv6 /48): the misses of the addresses in it, together.
struct Prefix {
  explicit Prefix(double burst, Micros now) : name_attempts(burst, now) {}
  std::size_t addresses = 0;
  TokenBucket name_attempts;
};

// Per source address, kept a while after its last connection (and while rooms it made stand) so that
// reconnecting does not refill it.
struct Address {
  Address(double name_burst, double room_burst, Micros now, Prefix* network)
      : name_attempts(name_burst, now), rooms(room_burst, now), prefix(network) {}
  std::size_t sessions = 0;
  std::set<std::pair<Micros, PeerId>> roomless;  // its sessions in no room, by since when
  TokenBucket name_attempts;
  std::optional<Micros> last_miss;
  TokenBucket rooms;
  std::size_t rooms_held = 0;  // rooms made from here that still stand
  std::size_t memory = 0;      // their estimated heap, reserve included
  Prefix* prefix;
};

struct Session {
  Session(PeerId id, Micros now, double burst, double name_attempt_burst, double room_burst, Address* source)
      : peer(id),
        opened_at(now),
        last_heard(now),
        roomless_since(now),
        bucket(burst, now),
        name_attempts(name_attempt_burst, now),
        rooms(room_burst, now),
        address(source) {}

  PeerId peer;
  Micros opened_at;
  Micros last_heard;
  Micros roomless_since;  // while in no room: since when
  TokenBucket bucket;
  TokenBucket name_attempts;
  TokenBucket rooms;
  Address* address;
  std::uint32_t group = 0;      // the transport's part of the service it came through (an ENet host)
  int squats = 0;               // rooms it filled as master and never began a match in
  std::size_t entry_bytes = 0;  // nick name and properties, as they would enter a room
  std::size_t memory = 0;
  Partition* partition = nullptr;  // set by Connect
  std::string nick_name;
  protocol::PropertyMap properties;
  RoomId room = 0;
  std::int32_t actor = 0;
  std::uint64_t claiming = 0;  // the fleet ticket of the named room it waits for; 0: none

  bool busy() const { return in_room() || claiming != 0; }

  bool connected() const { return partition != nullptr; }
  bool in_room() const { return room != 0; }
};

}  // namespace rooms::internal
