// The service's limits. Every one has a safe default; brevanta-rooms exposes them on its command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "rooms/clock.h"

namespace rooms {

struct Settings {
  // Decoder limits for client frames. Client operations are small, so the frame cap is far below what the
  // protocol allows for server events.
  protocol::Limits limits = [] {
    protocol::Limits l;
    l.max_message_bytes = std::size_t{8} * 1024;
    return l;
  }();
  // What the clients decode the service's events with. Everything the service sends must pass them, or
  // the client drops it: the bounds on room state below are checked against these by Validate.
  protocol::Limits client_limits;

  std::size_t max_peers = 65536;
  std::size_t max_rooms = 20000;
  std::int32_t max_actors_per_room = 16;

  // A token bucket per peer: a sustained rate and a burst. A match sends about 30 messages a second and
  // a few dozen at once when it starts, well inside both.
  double max_messages_per_second = 120.0;
  double message_burst = 240.0;

  std::size_t max_properties = 64;  // per room and per actor
  std::size_t max_objects_per_room = 512;
  std::size_t max_views_per_object = 64;
  // Views of created objects plus scene views whose ownership was moved: each can be a line of the
  // entry event's view owners, an array the client caps at client_limits.max_array_length.
  std::size_t max_views_per_room = 1024;
  std::size_t max_name_bytes = 64;  // room names, nick names, application ids and versions

  // What a room may hold, in the bytes it takes in the room-entry event a joiner (or a rejoining
  // player) receives: everything but the players (room properties, cached objects, view owners), and
  // each player (nick name and properties). A write that would pass either is refused, so the entry
  // event always fits one client frame however the room was filled.
  std::size_t max_room_state_bytes = std::size_t{40} * 1024;
  std::size_t max_actor_state_bytes = 1024;
  // What all rooms and connections together may hold, estimated as heap bytes (see room_budget.h).
  // Once it is spent, new rooms are refused with JoinError::kLimitReached and writes that would grow a
  // room with ServerError kLimitReached; rooms in play keep working.
  std::size_t max_memory_bytes = std::size_t{256} * 1024 * 1024;

  // Private rooms are named by four-digit codes, so names must not be found by trying them. Every
  // failed join by name, every creation by name and every failed rejoin is a miss: it takes a token
  // from the connection's bucket, its source address's, its network prefix's and the whole service's.
  // An honest player makes one per match (a creator redrawing a taken code a few).
  //
  // A connection that finds its own bucket empty is closed with kTooManyFailedJoins: it made the misses.
  // When a shared bucket (address, prefix) is empty, joins by name from it are refused with
  // JoinError::kTooManyAttempts before the name is looked up, so a refusal tells nothing of the room; the
  // connection stays, and a creation under a fresh code still goes through (a neighbour behind the
  // guesser's address still makes its private room). Once the service-wide bucket has run dry, the
  // same refusal meets, for guess_memory, every address that has missed in that time: a campaign from
  // many addresses then gets about one look per address per guess_memory, while a friend who has not
  // missed types the right code and is let in at once. A room is always open by name to its creator's
  // own address (the creator's way back in, a friend on the same network).
  double name_attempts_per_minute = 6.0;
  double name_attempt_burst = 12.0;
  double name_attempts_per_minute_per_address = 20.0;
  double name_attempt_burst_per_address = 40.0;
  double name_attempts_per_minute_per_prefix = 30.0;  // per /24 (IPv4) or /48 (IPv6)
  double name_attempt_burst_per_prefix = 60.0;
  double name_attempts_per_minute_total = 120.0;
  double name_attempt_burst_total = 300.0;
  Micros guess_memory = std::chrono::minutes(10);

  // Rooms one connection, and one source address over all its connections, may make in a minute (a
  // token bucket each, with the minute's worth as its burst). An honest player makes one per match.
  double rooms_per_minute = 10.0;
  double rooms_per_minute_per_address = 60.0;
  // The share of max_memory_bytes the rooms made from one address may hold, so that a few addresses
  // cannot spend what every player needs.
  double memory_share_per_address = 1.0 / 16;
  // Estimated heap every room may grow to whatever the budget says: a new room sets it aside, and is
  // refused when that would pass the budget. A whole match's state fits it many times over, so a
  // match in play never loses a turn start or a property to a spent budget.
  std::size_t room_reserve_bytes = std::size_t{32} * 1024;

  // Connections of one source address that are in no room. Past it, the one of that address that has
  // been in no room longest makes way (closed with kMadeWay): held connections cost the holder its
  // own, and a player waiting in a room keeps its place.
  std::size_t max_roomless_per_address = 32;

  // A random room whose master begins nothing of a match (no remote call, no creation) after it
  // filled, and which its joiner leaves after at least match_start_grace or its master leaves, counts
  // against the master's connection; after squat_strikes of them its rooms are no longer offered to
  // random matchmaking. The game's master begins the match as the joiner arrives.
  Micros match_start_grace = std::chrono::seconds(2);
  int squat_strikes = 3;

  Micros max_empty_room_ttl = std::chrono::minutes(5);
  Micros max_player_ttl = std::chrono::minutes(5);
  // A connection that has not sent Connect by then is closed, so idle sockets cannot hold slots.
  Micros handshake_timeout = std::chrono::seconds(10);
  // A connection that sends nothing for this long is closed with kIdleTimeout. The game's client pings
  // every two seconds, so only a peer that holds a slot without playing reaches it.
  Micros idle_timeout = std::chrono::seconds(60);

  // Application ids the server accepts; empty accepts any.
  std::vector<std::string> app_ids;

  // For reproducible test runs only: generated room names and rejoin tokens come from a generator with
  // this seed instead of the system's entropy source, which makes tokens guessable. The in-memory hub
  // sets it from its own seed; a real server never does.
  std::optional<std::uint64_t> deterministic_seed;
};

// Why these settings cannot work (a room-entry event that would not fit the clients' limits, say), or
// nothing when they are consistent. The service asserts it; brevanta-rooms refuses to start on it.
std::optional<std::string> Validate(const Settings& settings);

}  // namespace rooms
