#pragma once
// The local player's record: the player record as the backend keeps it, with the player's rank in each
// period (filled from listings, kept in memory only and not part of the JSON form).
//
// The record and the profile store meet in two directions. A download writes the record into the store
// and the cloud wins (SaveLocally); before an upload the record is merged from the store and the store
// wins, except that no balance or XP ever goes down through a save (Refresh). A part of the game that
// lowers a balance therefore lowers the record's value first, or the larger cloud value comes back.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "social/zq_leaderboard_player.h"
#include "social/zq_leaderboards.h"

namespace engine {
class Device;
class Prefs;
}  // namespace engine

namespace social::ZQModel {

class ZQLeaderboardLocalPlayer : public ZQLeaderboardPlayer {
 public:
  // A save request. `data` carries the record JSON as text, one level of escaping deeper than the rest.
  struct ZQLPayload {
    std::string key{ZQLeaderboards::DataKey};
    std::string userId;
    int32_t score = 0;
    int32_t scoreDelta = -1;  // the XP gained by the event behind the save, -1 for any other cause
    std::string data;

    nlohmann::ordered_json ToJson() const;
  };

  // Stands in for the record while the save request is written, and is then replaced by it.
  static constexpr std::string_view UserDataPlaceholder = "__USER_DATA__";

  std::map<ZQLeaderboards::Timestamp, int64_t> ranks;

  // An empty record (the player record's defaults).
  ZQLeaderboardLocalPlayer() = default;
  // A copy of a downloaded record.
  explicit ZQLeaderboardLocalPlayer(const ZQLeaderboardPlayer& downloaded)
      : ZQLeaderboardPlayer(downloaded) {}

  // The rank stored for `period`, 0 when none.
  int64_t GetRank(ZQLeaderboards::Timestamp period) const;
  void SetRank(ZQLeaderboards::Timestamp period, int64_t periodRank);

  // Merges from the profile store before an upload, writing the raised XP and balances back.
  void Refresh(engine::Prefs& store);
  // Writes a downloaded record into the profile store: the cloud wins for every field.
  void SaveLocally(engine::Prefs& store) const;
  // Merges, then uploads the whole record for the logged-in user; a failure is logged as a warning.
  void Save(engine::Device& device, int32_t pointsDelta);

  // The exact text sent to the save function: the envelope around the save request, whose data member
  // holds this record's JSON. Each decode gives back the exact text of the level below, whatever a name
  // holds; for texts without quotes or backslashes a record's quote is sent as three backslashes and a
  // quote.
  std::string SavePayload(std::string_view userId, int32_t pointsDelta) const;
};

}  // namespace social::ZQModel
