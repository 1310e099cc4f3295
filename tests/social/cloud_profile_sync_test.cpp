// The cloud copy of the profile between two devices and one brevanta-cloud on a loopback port: logins
// through the social-network client, a whole online match whose hooks upload, and a second device that
// downloads the winner's progress. The match runs on the harness's manual clock; the backend answers on
// the wall clock, so waiting for it runs frames until the answer has been delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "../server/cloud_test_client.h"
#include "app/soccer_scripted_player.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/soccer_game_manager.h"
#include "platform/audio.h"
#include "platform/multiplayer.h"
#include "platform/social_network.h"
#include "scenes/soccer_gameplay_scene.h"
#include "social/cloud_uploads.h"
#include "social/social_login.h"
#include "social/zq_leaderboard_local_player.h"
#include "social/zq_leaderboards.h"
#include "support/game_device.h"
#include "support/harness.h"

namespace social {
namespace {

namespace profile = core::profile;
using core::LevelManager;
using nlohmann::json;

constexpr std::string_view kAccountChanged =
    "Synchronisation issue detected. Logged Facebook account was different when request was initiated.";

class CloudProfileSync : public ::testing::Test {
 protected:
  CloudProfileSync() : dir_("brevanta-cloud-sync"), service_(dir_.path() / "data"), http_(service_.port()) {
    support::HarnessOptions options;
    const std::string server = "127.0.0.1:" + std::to_string(service_.port());
    options.setUpDevice = [server](engine::Device& device, int) {
      support::SetUpGame(device);
      profile::SetString(device.prefs(), profile::CLOUD_SERVER, server);
      device.LoadScene("menu");
    };
    harness_ = std::make_unique<support::Harness>(2, options);
    harness_->Advance(0.2);
  }

  engine::Device& D(int i) { return harness_->device(i); }
  int Int(int i, const profile::IntKey& key) { return profile::GetInt(D(i).prefs(), key); }
  std::string Text(int i, const profile::TextKey& key) { return profile::GetString(D(i).prefs(), key); }
  CloudUploads& Uploads(int i) { return CloudUploads::For(D(i)); }
  ZQModel::ZQLeaderboardLocalPlayer* Record(int i) {
    engine::DeviceScope scope(D(i));
    return ZQModel::ZQLeaderboards::Shared().LocalPlayer();
  }

  // Runs frames (and lets the wall clock pass) until `done` holds; whether it came to hold.
  // The bound only guards against a hang: on a busy machine the menu's first frames (its generated art
  // and sounds) alone can take many seconds.
  bool WaitFor(const std::function<bool()>& done, double wallSeconds = 60) {
    return support::WaitUntil(*harness_, done, support::WallTime(wallSeconds));
  }
  bool UploadsDone() {
    return WaitFor([&] { return Uploads(0).pending() == 0 && Uploads(1).pending() == 0; });
  }

  SocialLoginOutcome LogInAs(int i, const std::string& name) {
    std::optional<SocialLoginOutcome> outcome;
    {
      engine::DeviceScope scope(D(i));
      LogIn(D(i), name, "pw", [&](const SocialLoginOutcome& o) { outcome = o; });
    }
    EXPECT_TRUE(WaitFor([&] { return outcome.has_value(); })) << "no login answer";
    return outcome.value_or(SocialLoginOutcome{"no answer", false, {}, false});
  }

  // The backend's copy of `name`'s record, read through its own routes by a client of that account.
  json CloudRecord(const std::string& name, const std::string& userId) {
    const cloud::test::Player reader = http_.NewPlayer(name, "pw");
    const json answer = http_.Details(reader, userId).Json();
    const std::string details = answer.value("details", "");
    return details.empty() ? json() : json::parse(details);
  }

  // Both devices open the match scene for a random match at the 250 stake; the first waits in a room,
  // the second joins it.
  void StartMatch() {
    for (int i : {0, 1}) {
      LevelManager* settings = LevelManager::instance.GetFor(D(i));
      ASSERT_NE(settings, nullptr);
      settings->gameMode = LevelManager::GameMode::MULTIPLAYER;
      settings->gameBet = LevelManager::BET_250;
    }
    D(0).LoadScene(scenes::kSoccerGameplayScene);
    ASSERT_TRUE(harness_->AdvanceUntil([&] { return harness_->client(0).inRoom(); }));
    D(1).LoadScene(scenes::kSoccerGameplayScene);
    ASSERT_TRUE(
        harness_->AdvanceUntil([&] { return Controller(0).IsGameStarted && Controller(1).IsGameStarted; }));
    ASSERT_TRUE(
        harness_->AdvanceUntil([&] { return Controller(1).pucks.size() == Controller(0).pucks.size(); }));
  }
  match::SoccerGameManager& Controller(int i) { return *match::SoccerGameManager::Instance.GetFor(D(i)); }

  // The scripted players play a few turns through pointer events; unless a side has won by then, the
  // second player leaves the room, which gives the first the win a second later. (A scripted match to
  // two goals can stall for its whole turn budget, and how many frames the waits for the backend run
  // is up to the wall clock, so the outcome is settled this way.)
  void PlayUntilAWin(int turns) {
    app::SoccerScriptedMatch players(harness_->fleet());
    for (int turn = 0; turn < turns && !Controller(0).isGameOver; ++turn) {
      if (!players.PlayTurn(/*waitSeconds=*/15, /*settleSeconds=*/20).shooter) break;
      harness_->Advance(0.1);
    }
    if (!Controller(0).isGameOver) {
      harness_->client(1).LeaveRoom(/*becomeInactive=*/false);
      ASSERT_TRUE(harness_->AdvanceUntil([&] { return Controller(0).isGameOver; }, 5));
      ASSERT_TRUE(Controller(0).IsPlayerWon);
    } else {
      ASSERT_TRUE(harness_->AdvanceUntil([&] { return Controller(1).isGameOver; }, 5));
    }
  }

  cloud::test::TempDir dir_;
  cloud::test::CloudProcess service_;
  cloud::test::CloudClient http_;
  std::unique_ptr<support::Harness> harness_;
};

TEST_F(CloudProfileSync, AWinUploadsAndTheSameAccountOnAnotherDeviceDownloadsEveryValue) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  // Names holding a quote and a backslash, which a save must carry through two levels of JSON text.
  const std::string names[2] = {R"(Ada "Q" \ One)", R"(Bo "Q" \ Two)"};
  const std::string accounts[2] = {"ada", "bo"};
  const int startXp[2] = {180, 0};
  // The first device has written its gems; the second never has, and the cloud merge counts an absent
  // gem balance as none.
  const int startGems[2] = {10, 0};
  const std::string strikers[2] = {"0:1:3", "0:1:5"};
  const std::string times[2] = {"638400000000000001", "638400000000000002"};
  std::string userIds[2];
  for (int i : {0, 1}) {
    profile::SetReturningPlayer(D(i).prefs(), names[i]);
    profile::SetInt(D(i).prefs(), profile::XP, startXp[i]);
    profile::SetString(D(i).prefs(), profile::STRIKERS, strikers[i]);
    profile::SetString(D(i).prefs(), profile::MASTER_STRIKE_TIME, times[i]);
    profile::SetInt(D(i).prefs(), profile::STRIKER, 3);
    if (i == 0) profile::SetInt(D(i).prefs(), profile::GEMS, startGems[i]);

    // A first login of a new account keeps the local progress and uploads nothing.
    const SocialLoginOutcome login = LogInAs(i, accounts[i]);
    ASSERT_TRUE(login.ok()) << login.error;
    EXPECT_TRUE(login.profileDownloaded);
    userIds[i] = login.userId;
    EXPECT_TRUE(harness_->Logged(i, "Leaderboard: Empty user details"));
    EXPECT_EQ(Int(i, profile::XP), std::max(startXp[i], 1)) << "at least one point";
    EXPECT_LE(Int(i, profile::STRIKER), 1) << "a fresh account equips striker 0 or 1";
    EXPECT_EQ(Text(i, profile::STRIKERS), strikers[i]);
    EXPECT_EQ(Int(i, profile::GEMS), startGems[i]);
    ASSERT_NE(Record(i), nullptr);
    EXPECT_EQ(Record(i)->id, userIds[i]);
    EXPECT_EQ(Uploads(i).pending(), 0u);
    EXPECT_TRUE(CloudRecord(accounts[i], userIds[i]).is_null()) << "nothing uploaded before a hook";
  }

  // The stake, taken through the coin hook, lowers the cloud balance.
  StartMatch();
  ASSERT_TRUE(UploadsDone());
  for (int i : {0, 1}) {
    const json record = CloudRecord(accounts[i], userIds[i]);
    ASSERT_TRUE(record.is_object()) << i;
    EXPECT_EQ(record["coins"], 5000 - 250);
    EXPECT_EQ(record["name"], names[i]);
  }

  PlayUntilAWin(/*turns=*/4);
  ASSERT_TRUE(UploadsDone());
  const int winner = Controller(0).IsPlayerWon ? 0 : 1;
  const int loser = 1 - winner;
  const int winnerXp = std::max(startXp[winner], 1) + 50;
  EXPECT_EQ(Int(winner, profile::XP), winnerXp);

  // The win's XP went up with scoreDelta 50 and score the new total: the week ranks the gain, all time
  // the total; the coin uploads before it gained nothing for the week.
  const cloud::test::Player reader = http_.NewPlayer(accounts[winner], "pw");
  const std::string rowName = names[winner];
  const auto has = [](const std::vector<std::string>& rows, const std::string& prefix) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.rfind(prefix, 0) == 0; });
  };
  const std::vector<std::string> weekly = http_.Rows(reader, "weekly");
  const std::vector<std::string> allTime = http_.Rows(reader, "alltime");
  EXPECT_TRUE(has(weekly, rowName + ":50:1")) << ::testing::PrintToString(weekly);
  EXPECT_TRUE(has(allTime, rowName + ":" + std::to_string(winnerXp) + ":"))
      << ::testing::PrintToString(allTime);
  const json uploaded = CloudRecord(accounts[winner], userIds[winner]);
  EXPECT_EQ(uploaded["points"], winnerXp);
  EXPECT_EQ(uploaded["coins"], 5000 - 250 + 500);
  EXPECT_EQ(uploaded["gems"], startGems[winner] + 1);
  EXPECT_EQ(uploaded["name"], names[winner]);

  // The loser's device logs in to the winner's account and gets every value, the level recomputed.
  {
    engine::DeviceScope scope(D(loser));
    LogOut(D(loser));
  }
  EXPECT_EQ(Record(loser), nullptr);
  const SocialLoginOutcome second = LogInAs(loser, accounts[winner]);
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_TRUE(second.profileDownloaded);
  EXPECT_EQ(second.userId, userIds[winner]);
  EXPECT_EQ(Text(loser, profile::NAME), names[winner]);
  EXPECT_EQ(Int(loser, profile::XP), winnerXp);
  EXPECT_EQ(Int(loser, profile::LEVEL), winnerXp >= 200 ? 2 : 1);
  EXPECT_EQ(Int(loser, profile::COINS), 5000 - 250 + 500);
  EXPECT_EQ(Int(loser, profile::GEMS), startGems[winner] + 1);
  EXPECT_EQ(Int(loser, profile::STRIKER), Int(winner, profile::STRIKER));
  EXPECT_EQ(Text(loser, profile::STRIKERS), strikers[winner]);
  EXPECT_EQ(Text(loser, profile::MASTER_STRIKE_TIME), times[winner]);
  EXPECT_EQ(Int(loser, profile::FREEZE), Int(winner, profile::FREEZE));
  EXPECT_EQ(Int(loser, profile::AVATAR), Int(winner, profile::AVATAR));

  // Logged out, the hooks send nothing.
  {
    engine::DeviceScope scope(D(winner));
    LogOut(D(winner));
    core::LeaderBoardManager::synchPlayerCoins(1);
    core::LeaderBoardManager::synchPlayerDetails();
    core::LeaderBoardManager::instance.GetFor(D(winner))->UpdatePlayerPoints(20);
  }
  EXPECT_EQ(Uploads(winner).pending(), 0u);
  ASSERT_TRUE(UploadsDone());
  EXPECT_EQ(CloudRecord(accounts[winner], userIds[winner])["coins"], 5000 - 250 + 500);
}

TEST_F(CloudProfileSync, SavesMadeInOneFrameReachTheBackendInTheOrderTheyWereMade) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  const SocialLoginOutcome login = LogInAs(0, "ada");
  ASSERT_TRUE(login.ok()) << login.error;
  // Each save carries the whole record; should an older one arrive last, it would take the newer
  // balance back.
  {
    engine::DeviceScope scope(D(0));
    for (int32_t coins = 100; coins < 110; ++coins) {
      profile::SetInt(D(0).prefs(), profile::COINS, coins);
      core::LeaderBoardManager::synchPlayerCoins(coins);
    }
  }
  EXPECT_EQ(Uploads(0).pending(), 10u) << "one request per hook";
  ASSERT_TRUE(UploadsDone());
  EXPECT_EQ(CloudRecord("ada", login.userId)["coins"], 109);
}

TEST_F(CloudProfileSync, ADownloadAnsweredAfterTheAccountChangedIsRefused) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  // "ada" has a record in the cloud: her first login and one upload.
  ASSERT_TRUE(LogInAs(0, "ada").ok());
  {
    engine::DeviceScope scope(D(0));
    core::LeaderBoardManager::synchPlayerDetails();
  }
  ASSERT_TRUE(UploadsDone());
  profile::SetInt(D(0).prefs(), profile::COINS, 1234);

  // Her download is on its way when the device switches to "bo".
  std::optional<bool> fetched;
  {
    engine::DeviceScope scope(D(0));
    ZQModel::ZQLeaderboards::Shared().FetchPlayerData([&](bool ok) { fetched = ok; });
    engine::social::SocialNetwork& network = engine::social::SocialNetwork::Ensure(D(0));
    network.LogOut();
    network.LogIn("bo", "pw", nullptr);
  }
  ASSERT_TRUE(WaitFor([&] { return fetched.has_value(); }));
  EXPECT_FALSE(*fetched);
  EXPECT_TRUE(harness_->Logged(0, std::string(kAccountChanged)));
  EXPECT_EQ(Record(0), nullptr);
  EXPECT_EQ(Int(0, profile::COINS), 1234) << "a refused download leaves the store alone";
}

TEST(CloudProfileSyncEarly, ALoginBeforeTheMenuIsLinkedAndDownloadedWhenTheMenuComesUp) {
  cloud::test::TempDir dir("brevanta-cloud-sync-early");
  cloud::test::CloudProcess service(dir.path() / "data");
  ASSERT_TRUE(service.started()) << service.startLog();
  cloud::test::CloudClient http(service.port());
  const cloud::test::Player ada = http.NewPlayer("ada", "pw");
  ASSERT_EQ(http.Save(ada, 640, 40).status, 200);

  engine::Device device;
  support::SetUpGame(device);
  profile::SetString(device.prefs(), profile::CLOUD_SERVER, "127.0.0.1:" + std::to_string(service.port()));
  const auto runUntil = [&](const std::function<bool()>& done) {
    return support::WaitUntil(device, done, support::WallTime(60));
  };
  std::optional<SocialLoginOutcome> outcome;
  {
    engine::DeviceScope scope(device);
    LogIn(device, "ada", "pw", [&](const SocialLoginOutcome& o) { outcome = o; });
  }
  ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
  ASSERT_TRUE(outcome->ok()) << outcome->error;
  EXPECT_FALSE(outcome->profileDownloaded) << "nothing to download with yet";

  device.LoadScene("menu");
  ASSERT_TRUE(runUntil([&] { return ZQModel::ZQLeaderboards::SharedFor(device).LocalPlayer() != nullptr; }));
  EXPECT_EQ(profile::GetInt(device.prefs(), profile::XP), 640);
  EXPECT_EQ(profile::GetInt(device.prefs(), profile::LEVEL), 3) << "recomputed from the downloaded XP";
  EXPECT_EQ(profile::GetString(device.prefs(), profile::NAME), "ada");
}

TEST(CloudProfileSyncBare, ALoginOnADeviceWithoutTheMenusObjectsAnswersAndDownloadsNothing) {
  cloud::test::TempDir dir("brevanta-cloud-sync-bare");
  cloud::test::CloudProcess service(dir.path() / "data");
  ASSERT_TRUE(service.started()) << service.startLog();
  // A bare device (no menu ever loaded) has neither progression nor cloud client.
  engine::Device bare;
  profile::SetString(bare.prefs(), profile::CLOUD_SERVER, "127.0.0.1:" + std::to_string(service.port()));
  std::optional<SocialLoginOutcome> outcome;
  {
    engine::DeviceScope scope(bare);
    LogIn(bare, "bo", "pw", [&](const SocialLoginOutcome& o) { outcome = o; });
  }
  support::WaitUntil(
      bare, [&] { return outcome.has_value(); }, support::WallTime(15));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->ok()) << outcome->error;
  EXPECT_FALSE(outcome->profileDownloaded);
}

}  // namespace
}  // namespace social
