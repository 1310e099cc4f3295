/*
 * Checks a set of limits for contradictions and reports the first one found. Counts and decoder
 * limits are compared with what clients can decode, then a relayed frame, then the largest
 * room-entry event. The order matters, since the size sum relies on a player count already known
 * to be positive.
 */
#include "rooms/settings.h"

#include <algorithm>

#include "rooms/internal/room_budget.h"

namespace rooms {

std::optional<std::string> Validate(const Settings& s) {
  const protocol::Limits& client = s.client_limits;
  const auto fits = [](std::size_t value, std::size_t limit) { return value <= limit; };
  if (s.max_actors_per_room < 1) return "a room must hold at least one player";
  // Must follow the check above: a negative count would become a huge std::size_t here.
  const auto actors = static_cast<std::size_t>(s.max_actors_per_room);
  // The std::min also keeps one object from being allowed more views than its whole room.
  if (!fits(actors, client.max_array_length) || !fits(s.max_objects_per_room, client.max_array_length) ||
      !fits(s.max_views_per_room, client.max_array_length) ||
      !fits(s.max_views_per_object, std::min(client.max_array_length, s.max_views_per_room))) {
    return "players, objects and views per room must each fit the clients' array limit of " +
           std::to_string(client.max_array_length);
  }
  if (!fits(s.max_properties, client.max_map_size)) {
    return "properties must fit the clients' map limit of " + std::to_string(client.max_map_size);
  }
  if (!fits(s.max_name_bytes, client.max_string_bytes) ||
      !fits(s.limits.max_string_bytes, client.max_string_bytes) ||
      !fits(s.limits.max_array_length, client.max_array_length) ||
      !fits(s.limits.max_map_size, client.max_map_size) || !fits(s.limits.max_depth, client.max_depth) ||
      !fits(s.limits.max_args, client.max_args) ||
      !fits(s.limits.max_stream_poses, client.max_stream_poses)) {
    return "what the service accepts from a client must not pass what its clients accept from it";
  }
  // A relayed operation is the client's frame with a few stamped fields more.
  constexpr std::size_t kRelayOverhead = 64;
  // With the default 8192-byte frame limit, clients must accept at least 8256 bytes.
  if (!fits(s.limits.max_message_bytes + kRelayOverhead, client.max_message_bytes)) {
    return "the frame limit must stay " + std::to_string(kRelayOverhead) + " bytes below the clients' " +
           std::to_string(client.max_message_bytes);
  }
  const internal::RoomBudget budget(s.max_name_bytes);
  // The worst case, with every player at the cap: by default 40960 + 16 * 1024 = 57344 bytes, plus
  // the budget's base.
  const std::size_t entry = budget.base() + s.max_room_state_bytes + actors * s.max_actor_state_bytes;
  if (!fits(entry, client.max_message_bytes)) {
    return "a full room's entry event (" + std::to_string(entry) + " bytes: room state, plus players times " +
           "player state) would pass the clients' frame limit of " + std::to_string(client.max_message_bytes);
  }
  // Measured without properties, so a smaller cap could not fit even a player who has only a nick
  // name.
  if (s.max_actor_state_bytes < budget.Actor(std::string(s.max_name_bytes, 'x'), {})) {
    return "the player state must at least hold a nick name of the longest kind";
  }
  return std::nullopt;
}

}  // namespace rooms
