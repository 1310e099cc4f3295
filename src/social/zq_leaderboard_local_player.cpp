/*
 * Keeps the local player's record in step with the profile store and builds the text that uploads
 * it. Save drives an upload: it takes the logged-in user's id, has Refresh merge the store into
 * the record, then hands SavePayload's text to CloudUploads. SaveLocally goes the other way,
 * copying the record over the store.
 */
#include "social/zq_leaderboard_local_player.h"

#include <algorithm>

#include "cloud_api/envelope.h"
#include "cloud_api/functions.h"
#include "core/profile_keys.h"
#include "platform/social_network.h"
#include "social/cloud_uploads.h"

namespace social::ZQModel {

namespace profile = core::profile;
using nlohmann::ordered_json;

// ordered_json keeps insertion order, and data has to stay last: SavePayload replaces the last
// placeholder it finds in this text.
ordered_json ZQLeaderboardLocalPlayer::ZQLPayload::ToJson() const {
  ordered_json out;
  out[cloud_api::field::kKey] = key;
  out[cloud_api::field::kUserId] = userId;
  out[cloud_api::field::kScore] = score;
  out[cloud_api::field::kScoreDelta] = scoreDelta;
  out[cloud_api::field::kData] = data;
  return out;
}

int64_t ZQLeaderboardLocalPlayer::GetRank(ZQLeaderboards::Timestamp period) const {
  const auto found = ranks.find(period);
  return found == ranks.end() ? 0 : found->second;
}

void ZQLeaderboardLocalPlayer::SetRank(ZQLeaderboards::Timestamp period, int64_t periodRank) {
  ranks[period] = periodRank;
}

void ZQLeaderboardLocalPlayer::Refresh(engine::Prefs& store) {
  name = profile::GetString(store, profile::NAME);
  // The larger side wins and goes to both: store XP of 120 against a record of 150 leaves 150 in
  // each. A result of 0 becomes 1 before it is stored.
  points = std::max(profile::GetInt(store, profile::XP), points);
  if (points == 0) points = 1;
  profile::SetInt(store, profile::XP, points);
  coins = std::max(profile::GetInt(store, profile::COINS), coins);
  profile::SetInt(store, profile::COINS, coins);
  // The store's side is read from GEMS_FOR_CLOUD_MERGE, while the result is written under GEMS.
  gems = std::max(profile::GetInt(store, profile::GEMS_FOR_CLOUD_MERGE), gems);
  profile::SetInt(store, profile::GEMS, gems);
  // From here on the store's values replace the record's without a comparison.
  avatar = profile::GetInt(store, profile::AVATAR);
  level = profile::GetInt(store, profile::LEVEL);
  timestamp = profile::GetString(store, profile::MASTER_STRIKE_TIME);
  striker = profile::GetInt(store, profile::STRIKER);
  strikers = profile::GetString(store, profile::STRIKERS);
  freeze = profile::GetInt(store, profile::FREEZE);
}

void ZQLeaderboardLocalPlayer::SaveLocally(engine::Prefs& store) const {
  profile::SetString(store, profile::NAME, name);
  profile::SetInt(store, profile::XP, points);
  profile::SetInt(store, profile::AVATAR, avatar);
  profile::SetInt(store, profile::COINS, coins);
  profile::SetInt(store, profile::LEVEL, level);
  profile::SetInt(store, profile::GEMS, gems);
  profile::SetString(store, profile::MASTER_STRIKE_TIME, timestamp);
  profile::SetInt(store, profile::STRIKER, striker);
  profile::SetString(store, profile::STRIKERS, strikers);
  profile::SetInt(store, profile::FREEZE, freeze);
}

std::string ZQLeaderboardLocalPlayer::SavePayload(std::string_view userId, int32_t pointsDelta) const {
  // 1. The save request with the placeholder for its data.
  ZQLPayload request;
  request.userId = std::string(userId);
  request.score = points;
  request.scoreDelta = pointsDelta;
  request.data = std::string(UserDataPlaceholder);
  const std::string requestText =
      request.ToJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // 2. The record, escaped for the two strings it will sit in: the data member, then the envelope.
  const std::string recordText = cloud_api::EscapeForEnvelope(cloud_api::EscapeForEnvelope(ToJsonText()));
  // 3. The request escaped for the envelope, and the record in the placeholder's place. The placeholder
  // is the last member's value, so the last occurrence is the one the writer put there.
  std::string inner = cloud_api::EscapeForEnvelope(requestText);
  // The record goes in after the request was escaped, so it is not escaped a third time. The
  // escaping must leave the placeholder's text unchanged, because replace throws when rfind finds
  // nothing.
  const std::size_t at = inner.rfind(UserDataPlaceholder);
  inner.replace(at, UserDataPlaceholder.size(), recordText);
  // 4. The envelope.
  return cloud_api::WrapInEnvelope(inner);
}

void ZQLeaderboardLocalPlayer::Save(engine::Device& device, int32_t pointsDelta) {
  const std::string userId = engine::social::SocialNetwork::Ensure(device).UserId();
  // Checked before Refresh, so a save without a login changes neither the record nor the store.
  if (userId.empty()) return;
  Refresh(device.prefs());
  CloudUploads::For(device).Send(userId, SavePayload(userId, pointsDelta));
}

}  // namespace social::ZQModel
