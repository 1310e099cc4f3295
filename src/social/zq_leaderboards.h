#pragma once
// The client side of the backend's rankings and of the local player's cloud record: the period
// listings with their cache, and the download of the player's own record.
//
// One instance per device (Shared), made on first use and kept for the device's life, so its cache
// survives scene changes. Results arrive on the main loop; nothing here blocks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "social/zq_leaderboard_player.h"

namespace social::ZQModel {

class ZQLeaderboardLocalPlayer;

class ZQLeaderboards : public std::enable_shared_from_this<ZQLeaderboards> {
 public:
  // The three ranking periods; the numbers name the fetch-date keys and must not change.
  enum class Timestamp : int32_t { AllTime = 0, Monthly = 1, Weekly = 2 };

  // The game's data key at the backend.
  static constexpr std::string_view DataKey = "brevanta";
  // Most rows one listing asks for.
  static constexpr int32_t PageSize = 100;
  // Names of the record's members.
  static constexpr std::string_view KeyName = "name";
  static constexpr std::string_view KeyUserID = "userId";
  static constexpr std::string_view KeyPoints = "points";
  static constexpr std::string_view KeyLevel = "level";
  static constexpr std::string_view KeyRank = "rank";
  static constexpr std::string_view KeyAvatar = "avatar";
  static constexpr std::string_view KeyCoins = "coins";
  // The stem of the per-period fetch-date keys: "leaderboardfetchdate-" and the period's number.
  static constexpr std::string_view KeyLeaderboardFetchDate = "leaderboardfetchdate";

  // A listing request; with min 0 and max 0 it asks for the user's own record instead.
  struct ZQLListingPayload {
    std::string key{DataKey};
    int32_t min = 0;
    int32_t max = PageSize;
    std::string userId;

    nlohmann::ordered_json ToJson() const;
  };

  // The answer to a request for the user's own record: the record's JSON, empty when the backend has
  // none for the user.
  struct ZQLUserDataResponse {
    std::string details;

    // None for an answer that is not an object with a text member `details`.
    static std::optional<ZQLUserDataResponse> Parse(std::string_view text);
  };

  // The running device's instance.
  static ZQLeaderboards& Shared();
  // `device`'s instance, for code that holds its device rather than running inside it.
  static ZQLeaderboards& SharedFor(engine::Device& device);

  explicit ZQLeaderboards(engine::Device& device);
  ~ZQLeaderboards();
  ZQLeaderboards(const ZQLeaderboards&) = delete;
  ZQLeaderboards& operator=(const ZQLeaderboards&) = delete;

  // The local player's record, or null while no download has succeeded.
  ZQLeaderboardLocalPlayer* LocalPlayer() const { return localPlayer.get(); }
  std::shared_ptr<ZQLeaderboardLocalPlayer> localPlayer;

  // ---- listings (zq_leaderboards_fetch.cpp) ----

  // One row of a listing's answer: the player's rank and score in the period and the record's JSON.
  struct ZQLListingResponseScore {
    std::string userId;  // not used: the record carries the id
    int32_t rank = 0;
    int32_t score = 0;
    std::string data;
  };
  // A listing's answer: the rows in the order they are shown, and the requester's rank in the period
  // (0 or less when the backend does not rank them).
  struct ZQLListingResponse {
    std::vector<ZQLListingResponseScore> scores;
    int32_t rank = 0;

    // None for an answer that is not an object with an array `scores`; a row it cannot read is left out.
    static std::optional<ZQLListingResponse> Parse(std::string_view text);
  };

  // A logged-out player reuses a downloaded list this long; exactly this long still counts as fresh.
  static constexpr int64_t CacheTicks = 5 * 60 * engine::kTicksPerSecond;
  // The last downloaded list of each period.
  std::map<Timestamp, std::vector<ZQLeaderboardPlayer>> players;

  using PlayersCallback = std::function<void(const std::vector<ZQLeaderboardPlayer>&)>;
  // Delivers the period's rows: a logged-out player's fresh cached list at once, otherwise a download
  // whose rows arrive on the main loop. A failed download is logged and never calls back.
  void FetchPlayers(Timestamp period, PlayersCallback callback);
  // Drops the period's cached list when its download is more than CacheTicks ago.
  void ValidatePlayers(Timestamp period);
  // The time of the period's last download as universal ticks; one day before now when none is stored,
  // or when the stored text cannot be read (which is logged).
  int64_t LastFetchDate(Timestamp period) const;
  void SetLastFetchDate(int64_t utcTicks, Timestamp period);
  // "leaderboardfetchdate-" and the period's number.
  static std::string FetchDateKey(Timestamp period);
  // The stored text of a moment: a signed 64-bit number, the universal ticks with the top bit marking
  // a local time (so the text starts with a minus sign).
  static std::string FetchDateText(int64_t utcTicks);
  // The universal ticks of a stored text; none for text that is not such a number of a moment.
  static std::optional<int64_t> ParseFetchDate(std::string_view text);

  // ---- the local player's record ----
  // Downloads the logged-in player's record into `localPlayer` and the profile store; `callback` gets
  // whether it succeeded. Forgets the record first: without a login it stops there and the callback is
  // not called.
  void FetchPlayerData(std::function<void(bool)> callback);

  engine::Device& device() const { return device_; }

 private:
  // Now on the device's local clock, in universal ticks.
  int64_t NowUtcTicks() const;
  void OnPlayers(Timestamp period, const std::string& requestedUserId,
                 const std::optional<std::string>& error, const std::string& payload,
                 const PlayersCallback& callback);
  void OnPlayerData(const std::string& requestedUserId, const std::optional<std::string>& error,
                    const std::string& payload, const std::function<void(bool)>& callback);

  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<std::shared_ptr<ZQLeaderboards>> shared_;

  engine::Device& device_;
};

// The two lookups of a period; any other value gives the empty text from both.
class ZQLeaderboardExtension {
 public:
  ZQLeaderboardExtension() = delete;
  // "alltime", "monthly", "weekly".
  static std::string_view StringValue(ZQLeaderboards::Timestamp period);
  // The backend function that lists the period.
  static std::string_view AWSLambdaFunction(ZQLeaderboards::Timestamp period);
};

}  // namespace social::ZQModel
