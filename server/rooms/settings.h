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
  // failed join by name, every creation by name and every failed rejoin takes a token from the
  // connection's bucket and from its source address's; a peer that finds either empty is closed with
  // kTooManyFailedJoins. An honest player makes one such attempt per match (a creator redrawing a
  // taken code a few).
  double name_attempts_per_minute = 6.0;
  double name_attempt_burst = 12.0;
  double name_attempts_per_minute_per_address = 20.0;
  double name_attempt_burst_per_address = 40.0;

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
