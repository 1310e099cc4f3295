/*
 * Adapts the device's shared ZQLeaderboards and its social network to the types the leaderboard
 * screen works with. Listings are requested through ZQLeaderboards and converted to rows when they
 * arrive; the local standing is read from the record already downloaded, without starting a
 * request. Login state and profile pictures come straight from the social network. Calls that go
 * through Shared first enter a DeviceScope, because it looks up the running device.
 */
#include "social/zq_leaderboards_source.h"

#include <algorithm>
#include <limits>

#include "core/leader_board_manager.h"
#include "platform/social_network.h"
#include "social/zq_leaderboard_local_player.h"
#include "social/zq_leaderboards.h"

namespace social {

namespace {

using ZQModel::ZQLeaderboards;

ZQLeaderboards::Timestamp ToTimestamp(core::LeaderboardPeriod period) {
  // The cast goes by number, so both enumerations must keep the same values: a period numbered 2
  // becomes Weekly.
  return static_cast<ZQLeaderboards::Timestamp>(static_cast<int32_t>(period));
}

}  // namespace

std::optional<std::string> ZQLeaderboardsSource::LoggedInUserId() const {
  const engine::social::SocialNetwork& network = engine::social::SocialNetwork::Ensure(device_);
  if (!network.IsLoggedIn()) return std::nullopt;
  return network.UserId();
}

void ZQLeaderboardsSource::FetchPlayers(core::LeaderboardPeriod period, RowsCallback callback) {
  engine::DeviceScope scope(device_);
  // With a fresh cached list this callback runs before FetchPlayers returns; otherwise it runs
  // later, from the main loop.
  ZQLeaderboards::Shared().FetchPlayers(ToTimestamp(period), [callback = std::move(callback)](
                                                                 const std::vector<
                                                                     ZQModel::ZQLeaderboardPlayer>& list) {
    std::vector<core::LeaderboardRow> rows;
    rows.reserve(list.size());
    for (const ZQModel::ZQLeaderboardPlayer& player : list) {
      rows.push_back(core::LeaderboardRow{player.name, player.id, player.points, player.avatar, player.rank});
    }
    if (callback) callback(rows);
  });
}

std::optional<core::LeaderboardStanding> ZQLeaderboardsSource::LocalStanding(
    core::LeaderboardPeriod period) const {
  engine::DeviceScope scope(device_);
  const ZQModel::ZQLeaderboardLocalPlayer* local = ZQLeaderboards::Shared().LocalPlayer();
  if (!local) return std::nullopt;
  // The rank is clamped before it is narrowed: 3000000000 is reported as 2147483647 instead of
  // wrapping to a negative number.
  const int64_t rank =
      std::min<int64_t>(local->GetRank(ToTimestamp(period)), std::numeric_limits<int32_t>::max());
  return core::LeaderboardStanding{static_cast<int32_t>(rank), local->points};
}

void ZQLeaderboardsSource::RequestPictureUrl(const std::string& userId, PictureCallback callback) {
  engine::social::SocialNetwork::Ensure(device_).API(
      core::LeaderBoardManager::PicturePath(userId), engine::social::HttpMethod::Get,
      [callback = std::move(callback)](const engine::social::GraphResult& result) {
        // Stays empty when the request fails or the answer lacks a text at data.url; the callback
        // is still called, so the caller learns there is no picture.
        std::optional<std::string> url;
        if (result.ok() && result.resultDictionary.is_object()) {
          const auto data = result.resultDictionary.find("data");
          if (data != result.resultDictionary.end() && data->is_object()) {
            const auto link = data->find("url");
            if (link != data->end() && link->is_string()) url = link->get<std::string>();
          }
        }
        if (callback) callback(url);
      });
}

}  // namespace social
