#pragma once
// The leaderboard screen's source on this device: the listings and the local record of the shared
// ZQLeaderboards, the login of the social network and its graph's profile pictures.

#include "core/leaderboard_source.h"
#include "platform/engine.h"

namespace social {

class ZQLeaderboardsSource final : public core::LeaderboardSource {
 public:
  explicit ZQLeaderboardsSource(engine::Device& device) : device_(device) {}

  std::optional<std::string> LoggedInUserId() const override;
  void FetchPlayers(core::LeaderboardPeriod period, RowsCallback callback) override;
  std::optional<core::LeaderboardStanding> LocalStanding(core::LeaderboardPeriod period) const override;
  void RequestPictureUrl(const std::string& userId, PictureCallback callback) override;

 private:
  engine::Device& device_;
};

}  // namespace social
