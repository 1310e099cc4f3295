#pragma once
// Where the leaderboard screen gets what it shows: the listings of the three periods, who is logged in to
// the social network, the local player's own standing and the players' profile pictures. The social layer
// adds its implementation to the device as a subsystem; without one the screen shows its loader and
// never rows, as with a backend that does not answer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace core {

// The periods in the order of the screen's tabs; the numbers are those of the fetch-date keys.
enum class LeaderboardPeriod : int32_t { AllTime = 0, Monthly = 1, Weekly = 2 };

// One row of a listing, as the screen shows it.
struct LeaderboardRow {
  std::string name;
  std::string id;  // the player's social-network user id
  int32_t points = 0;
  int32_t avatar = -1;  // a built-in picture's index, or -1 for the social-network photo
  int32_t rank = 0;
};

// The local player's figures for the own row.
struct LeaderboardStanding {
  int32_t rank = 0;  // 0 or less when the backend does not rank the player in the period
  int32_t points = 0;
};

class LeaderboardSource : public engine::Subsystem {
 public:
  using RowsCallback = std::function<void(const std::vector<LeaderboardRow>&)>;
  using PictureCallback = std::function<void(const std::optional<std::string>& url)>;

  // The social-network user id of the player logged in now; empty when nobody is.
  virtual std::optional<std::string> LoggedInUserId() const = 0;
  // Delivers the period's rows on the main loop, possibly before returning (a cached list). A failed
  // listing never calls back.
  virtual void FetchPlayers(LeaderboardPeriod period, RowsCallback callback) = 0;
  // The local player's record for the period; empty while no cloud copy has been downloaded.
  virtual std::optional<LeaderboardStanding> LocalStanding(LeaderboardPeriod period) const = 0;
  // The address of the user's square profile picture, from the social network's graph; empty when the
  // request fails or is cancelled.
  virtual void RequestPictureUrl(const std::string& userId, PictureCallback callback) = 0;
};

}  // namespace core
