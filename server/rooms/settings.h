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
  std::size_t max_name_bytes = 64;  // room names, nick names, application ids and versions

  Micros max_empty_room_ttl = std::chrono::minutes(5);
  Micros max_player_ttl = std::chrono::minutes(5);
  // A connection that has not sent Connect by then is closed, so idle sockets cannot hold slots.
  Micros handshake_timeout = std::chrono::seconds(10);

  // Application ids the server accepts; empty accepts any.
  std::vector<std::string> app_ids;

  // For reproducible test runs only: generated room names and rejoin tokens come from a generator with
  // this seed instead of the system's entropy source, which makes tokens guessable. The in-memory hub
  // sets it from its own seed; a real server never does.
  std::optional<std::uint64_t> deterministic_seed;
};

}  // namespace rooms
