/*
 * Gives each device its one leaderboard instance and holds the small pieces its requests are built
 * from. Shared finds the running device and leaves the rest to SharedFor, which fills the device's
 * slot on first use. The payload and response types turn requests into JSON and answers back, and
 * the extension maps a period to its label and backend function.
 */
#include "social/zq_leaderboards.h"

#include <cassert>

#include "cloud_api/functions.h"
#include "social/zq_leaderboard_local_player.h"

namespace social::ZQModel {

using nlohmann::json;
using nlohmann::ordered_json;

ZQLeaderboards& ZQLeaderboards::Shared() {
  // Class-wide state belongs to the device whose code is running.
  engine::Device* device = engine::detail::CurrentDevice();
  assert(device && "ZQLeaderboards::Shared outside a DeviceScope");
  return SharedFor(*device);
}

ZQLeaderboards& ZQLeaderboards::SharedFor(engine::Device& device) {
  std::shared_ptr<ZQLeaderboards>& slot = shared_.GetFor(device);
  // The instance has to be owned by a shared_ptr: FetchPlayers gives its answer handler
  // weak_from_this(), which would be empty otherwise, and the answer would be dropped.
  if (!slot) slot = std::make_shared<ZQLeaderboards>(device);
  return *slot;
}

ZQLeaderboards::ZQLeaderboards(engine::Device& device) : device_(device) {}

ZQLeaderboards::~ZQLeaderboards() = default;

ordered_json ZQLeaderboards::ZQLListingPayload::ToJson() const {
  ordered_json out;
  out[cloud_api::field::kKey] = key;
  out[cloud_api::field::kMin] = min;
  out[cloud_api::field::kMax] = max;
  out[cloud_api::field::kUserId] = userId;
  return out;
}

std::optional<ZQLeaderboards::ZQLUserDataResponse> ZQLeaderboards::ZQLUserDataResponse::Parse(
    std::string_view text) {
  // Malformed text gives a discarded value instead of an exception, and that fails the object test
  // below. An empty details text still counts as an answer.
  const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto details = parsed.find(cloud_api::field::kDetails);
  if (details == parsed.end() || !details->is_string()) return std::nullopt;
  return ZQLUserDataResponse{details->get<std::string>()};
}

std::string_view ZQLeaderboardExtension::StringValue(ZQLeaderboards::Timestamp period) {
  switch (period) {
    case ZQLeaderboards::Timestamp::AllTime:
      return "alltime";
    case ZQLeaderboards::Timestamp::Monthly:
      return "monthly";
    case ZQLeaderboards::Timestamp::Weekly:
      return "weekly";
  }
  // Reached only by a number cast to Timestamp that names no period, such as 3.
  return {};
}

std::string_view ZQLeaderboardExtension::AWSLambdaFunction(ZQLeaderboards::Timestamp period) {
  switch (period) {
    case ZQLeaderboards::Timestamp::AllTime:
      return cloud_api::kFetchAllTimeScores;
    case ZQLeaderboards::Timestamp::Monthly:
      return cloud_api::kFetchMonthlyScores;
    case ZQLeaderboards::Timestamp::Weekly:
      return cloud_api::kFetchWeeklyScores;
  }
  return {};
}

}  // namespace social::ZQModel
