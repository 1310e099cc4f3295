#pragma once
// One player as the backend keeps them: a row of a listing, and the base of the local player's own
// record. The JSON form is the plain-record form the backend stores: the twelve members below, in this
// order, with these names; the backend and every other device read it back member by member, so the
// order and the names are part of the format.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace social::ZQModel {

class ZQLeaderboardPlayer {
 public:
  std::string name;
  std::string id;  // the social-network user id
  int32_t points = 0;
  int32_t avatar = -1;  // -1: the social-network photo
  int32_t coins = 0;
  int32_t level = 1;
  int32_t rank = 0;
  int32_t gems = 0;
  std::string timestamp;  // start of the last challenge round, a tick count
  int32_t striker = 0;
  std::string strikers = "0:1";
  int32_t freeze = 20;

  ZQLeaderboardPlayer() = default;
  // Copies every field of `other`.
  ZQLeaderboardPlayer(const ZQLeaderboardPlayer& other) = default;
  ZQLeaderboardPlayer& operator=(const ZQLeaderboardPlayer& other) = default;

  nlohmann::ordered_json ToJson() const;
  // The compact form: no spaces, members in order. Text that is not valid UTF-8 (a name typed on some
  // keyboard) is written with replacement characters rather than failing the whole record.
  std::string ToJsonText() const;

  // Reads a record the way the plain-record reader does: members that are absent keep their defaults
  // and unknown members are ignored, but anything that is not an object, or a member of the wrong type
  // (a text for a number, a number beyond 32 bits), is not a record.
  static std::optional<ZQLeaderboardPlayer> FromJson(const nlohmann::json& json);
  static std::optional<ZQLeaderboardPlayer> Parse(std::string_view text);

  bool operator==(const ZQLeaderboardPlayer& other) const = default;
};

}  // namespace social::ZQModel
