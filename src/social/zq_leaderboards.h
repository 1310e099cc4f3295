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

#include "platform/engine.h"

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

  // ---- listings ----
  // (the period listings and their cache are declared here)

  // ---- the local player's record ----
  // Downloads the logged-in player's record into `localPlayer` and the profile store; `callback` gets
  // whether it succeeded. Forgets the record first: without a login it stops there and the callback is
  // not called.
  void FetchPlayerData(std::function<void(bool)> callback);

  engine::Device& device() const { return device_; }

 private:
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
