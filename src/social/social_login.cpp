#include "social/social_login.h"

#include "core/leader_board_manager.h"
#include "core/profile_keys.h"
#include "platform/engine.h"
#include "platform/social_network.h"
#include "social/aws_lambda.h"
#include "social/profile_cloud_sync.h"
#include "social/zq_leaderboards.h"

namespace social {

namespace {

engine::social::SocialNetwork& InitializedNetwork(engine::Device& device) {
  engine::social::SocialNetwork& network = engine::social::SocialNetwork::Ensure(device);
  if (!network.IsInitialized()) {
    network.Init(core::profile::GetString(device.prefs(), core::profile::CLOUD_SERVER), nullptr);
  }
  return network;
}

// What follows the network's answer: the link to the cloud identity and the download of the cloud copy.
std::function<void(const engine::social::LoginResult&)> AfterAnswer(
    engine::Device& device, std::function<void(const SocialLoginOutcome&)> answered,
    std::function<void(const SocialLoginOutcome&)> done) {
  return [&device, answered = std::move(answered),
          done = std::move(done)](const engine::social::LoginResult& result) {
    SocialLoginOutcome outcome{result.error, result.cancelled, {}, false};
    if (result.ok()) outcome.userId = result.accessToken->userId;
    if (answered) answered(outcome);
    if (!result.ok()) {
      if (done && !answered) done(outcome);
      return;
    }
    core::LeaderBoardManager* progression = core::LeaderBoardManager::instance;
    if (!AWSLambda::sharedInstance || !progression) {
      // No menu has brought the cloud client up yet; the first scene that does links. (This
      // runs while the device delivers its events: no subsystem may be added here.)
      if (auto* sync = device.GetSubsystem<ProfileCloudSync>()) sync->LinkWhenReady(outcome.userId);
      if (done) done(outcome);
      return;
    }
    AWSLambda::AddFacebookToken(result.accessToken->tokenString);
    // The leaderboard now has another player's own row to show: its next opening reloads.
    progression->ResetLoaderFlag();
    progression->GetUserScore([outcome, done](bool downloaded) mutable {
      outcome.profileDownloaded = downloaded;
      if (done) done(outcome);
    });
  };
}

}  // namespace

void LogIn(engine::Device& device, std::string name, std::string password,
           std::function<void(const SocialLoginOutcome&)> done) {
  InitializedNetwork(device).LogIn(std::move(name), std::move(password),
                                   AfterAnswer(device, nullptr, std::move(done)));
}

void LogInWithDialog(engine::Device& device, std::function<void(const SocialLoginOutcome&)> answered,
                     std::function<void(const SocialLoginOutcome&)> done) {
  InitializedNetwork(device).LogInWithReadPermissions(
      AfterAnswer(device, std::move(answered), std::move(done)));
}

void LogOut(engine::Device& device) {
  engine::social::SocialNetwork::Ensure(device).LogOut();
  AWSLambda::RemoveFacebookToken();
  // The leaderboard's rows and own row were the account's: its next opening shows a logged-out list.
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance)
    progression->ResetLoaderFlag();
  // Without a login the download only forgets the record.
  ZQModel::ZQLeaderboards::Shared().FetchPlayerData(nullptr);
}

}  // namespace social
