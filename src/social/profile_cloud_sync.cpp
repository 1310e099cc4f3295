/*
 * Changes the local player's cloud record and completes logins that came before the cloud objects
 * existed. The setters and Save go through Record, and do nothing unless the record belongs to the
 * user logged in now. The setters change memory only; Save does the upload. SceneLoaded handles
 * the remembered login separately.
 */
#include "social/profile_cloud_sync.h"

#include <memory>

#include "core/leader_board_manager.h"
#include "platform/engine.h"
#include "platform/social_network.h"
#include "social/aws_lambda.h"
#include "social/zq_leaderboard_local_player.h"
#include "social/zq_leaderboards.h"

namespace social {

ProfileCloudSync& ProfileCloudSync::Ensure(engine::Device& device) {
  if (auto* present = device.GetSubsystem<ProfileCloudSync>()) return *present;
  return device.AddSubsystem(std::make_unique<ProfileCloudSync>(device));
}

ZQModel::ZQLeaderboardLocalPlayer* ProfileCloudSync::Record() const {
  ZQModel::ZQLeaderboardLocalPlayer* record = ZQModel::ZQLeaderboards::SharedFor(device_).LocalPlayer();
  if (!record) return nullptr;
  // A record downloaded for another account must never be uploaded for this one.
  const auto* network = device_.GetSubsystem<engine::social::SocialNetwork>();
  if (!network || !network->IsLoggedIn() || network->UserId() != record->id) return nullptr;
  return record;
}

bool ProfileCloudSync::IsReady() const {
  return Record() != nullptr;
}

void ProfileCloudSync::SetRecordNameAndAvatar(std::string_view name, int32_t avatar) {
  if (auto* record = Record()) {
    record->name = std::string(name);
    record->avatar = avatar;
  }
}

void ProfileCloudSync::SetRecordCoins(int32_t coins) {
  // A lowered balance must be set here before Save, which keeps the larger value: with 500 in the
  // record and 300 in the store, Save would send 500.
  if (auto* record = Record()) record->coins = coins;
}

void ProfileCloudSync::SetRecordGems(int32_t gems) {
  if (auto* record = Record()) record->gems = gems;
}

void ProfileCloudSync::SetRecordPoints(int32_t points) {
  if (auto* record = Record()) record->points = points;
}

void ProfileCloudSync::Save(int32_t pointsDelta) {
  if (auto* record = Record()) record->Save(device_, pointsDelta);
}

void ProfileCloudSync::Download(std::function<void(bool ok)> done) {
  ZQModel::ZQLeaderboards::SharedFor(device_).FetchPlayerData(std::move(done));
}

void ProfileCloudSync::SceneLoaded(engine::Device& device) {
  if (unlinkedUser_.empty()) return;
  const auto* network = device.GetSubsystem<engine::social::SocialNetwork>();
  if (!network || !network->IsLoggedIn() || network->UserId() != unlinkedUser_) {
    unlinkedUser_.clear();
    return;
  }
  AWSLambda* lambda = AWSLambda::sharedInstance.GetFor(device);
  core::LeaderBoardManager* progression = core::LeaderBoardManager::instance.GetFor(device);
  // The remembered user is kept here, so the next scene load tries again.
  if (!lambda || !progression) return;
  // Clearing before the link and download makes them start once per remembered login, not again at
  // each scene.
  unlinkedUser_.clear();
  lambda->AddFacebookLoginToken(network->CurrentAccessToken()->tokenString);
  progression->GetUserScore();
}

}  // namespace social
