/*
 * Converts a player record to JSON and back. ReadText and ReadInt accept an absent member and
 * leave the field's default, and FromJson stops at the first member that is present but unusable.
 * Parse only turns text into JSON and leaves the member checks to FromJson.
 */
#include "social/zq_leaderboard_player.h"

#include <limits>

namespace social::ZQModel {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

bool ReadText(const json& object, const char* name, std::string& field) {
  const auto it = object.find(name);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  field = it->get<std::string>();
  return true;
}

bool ReadInt(const json& object, const char* name, int32_t& field) {
  const auto it = object.find(name);
  if (it == object.end()) return true;
  // Unsigned values are tested first because is_number_integer accepts them too. Read as signed,
  // 18446744073709551615 would become -1 and pass the range check.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    field = static_cast<int32_t>(value);
    return true;
  }
  // Fractional number types stop here, so even 5.0 is refused.
  if (!it->is_number_integer()) return false;
  const auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return false;
  field = static_cast<int32_t>(value);
  return true;
}

}  // namespace

ordered_json ZQLeaderboardPlayer::ToJson() const {
  // The ordered type keeps insertion order, where plain json would sort the members by name.
  ordered_json out;
  out["name"] = name;
  out["id"] = id;
  out["points"] = points;
  out["avatar"] = avatar;
  out["coins"] = coins;
  out["level"] = level;
  out["rank"] = rank;
  out["gems"] = gems;
  out["timestamp"] = timestamp;
  out["striker"] = striker;
  out["strikers"] = strikers;
  out["freeze"] = freeze;
  return out;
}

std::string ZQLeaderboardPlayer::ToJsonText() const {
  return ToJson().dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<ZQLeaderboardPlayer> ZQLeaderboardPlayer::FromJson(const json& json) {
  if (!json.is_object()) return std::nullopt;
  // Members are read into a local record, so a failure halfway never hands out a partly filled
  // one.
  ZQLeaderboardPlayer player;
  const bool valid = ReadText(json, "name", player.name) && ReadText(json, "id", player.id) &&
                     ReadInt(json, "points", player.points) && ReadInt(json, "avatar", player.avatar) &&
                     ReadInt(json, "coins", player.coins) && ReadInt(json, "level", player.level) &&
                     ReadInt(json, "rank", player.rank) && ReadInt(json, "gems", player.gems) &&
                     ReadText(json, "timestamp", player.timestamp) &&
                     ReadInt(json, "striker", player.striker) &&
                     ReadText(json, "strikers", player.strikers) && ReadInt(json, "freeze", player.freeze);
  if (!valid) return std::nullopt;
  return player;
}

std::optional<ZQLeaderboardPlayer> ZQLeaderboardPlayer::Parse(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which has to be tested before
  // use.
  const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  return FromJson(parsed);
}

}  // namespace social::ZQModel
