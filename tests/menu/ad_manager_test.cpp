// The advert manager in the real scenes, with the device's house-ads client: the menu's rewarded video
// paid once and its next load, the retry and not-available panels, the double-coins video, the life of
// the singleton across scene loads, the interstitial on the way back from a match, the banner rules of
// the modes, and the flags the worker thread sets read by the main thread one frame later.
#include "menu/ad_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/soccer_game_manager.h"
#include "menu/menu_manager.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/carrom_screen.h"
#include "scenes/master_strike_screen.h"
#include "scenes/menu_scene.h"
#include "scenes/menu_screen.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"

namespace menu {
namespace {

namespace paths = scenes::menu_screen;
// Length of the single frame that the direct calls below need before their effect can be checked.
constexpr double kFrame = 1.0 / 60.0;
constexpr std::string_view kInterstitialClose = "House Ads/Interstitial/Card/Close";
constexpr std::string_view kVideoClose = "House Ads/Rewarded Video/Close";

// An empty variable counts as unset, so the pictures then go to the test's temporary directory and
// not to a relative path.
std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "ads";
}

// A phone-sized device with the game's scenes and the house-ads client.
struct Phone {
  // The device comes first because the constructor builds it first and then looks up the client in
  // it. The pointer to the client is borrowed: nothing here deletes it.
  engine::Device device;
  engine::ads::AdsClient* ads;

  // The order matters: the setup with adverts switched on has to run before the client is looked
  // up. The profile is written here too, before a test loads its first scene.
  Phone() : device(Options()) {
    support::SetUpGame(device, {.adverts = true});
    ads = device.GetSubsystem<engine::ads::AdsClient>();
    core::profile::SetReturningPlayer(device.prefs(), "Ann");
  }
  // Static because it runs while the device member is still being built, when no other member can
  // be used. The 450 by 800 screen has an aspect of 0.5625.
  static engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.screen.width = 450;
    options.screen.height = 800;
    return options;
  }

  // The scene is built at the end of the first frame and the second is the first one it lives
  // through, so after this call its controllers have run once. No advert has had time to load yet,
  // which the tests of an early request rely on.
  void Load(std::string_view scene) {
    device.LoadScene(scene);
    device.Tick(kFrame);
    device.Tick(kFrame);
  }
  // The menu, once its progression has its level table and the first adverts have loaded.
  void OpenMenu() {
    // The 1.5 seconds leave room for one advert load, for which the tests below allow 1.2 seconds
    // after a video or card is closed.
    Load(scenes::kMenuScene);
    device.Advance(1.5);
  }
  // The survivor is looked up afresh on each call, so a test can compare its address with one it
  // kept from before a scene load.
  AdManager& adverts() {
    AdManager* survivor = AdManager::instance.GetFor(device);
    EXPECT_NE(survivor, nullptr);
    return *survivor;
  }
  // Null when the current scene has no menu object, which is what the tests expect of the
  // manager's own pointer once the menu is gone.
  MenuManager* menu() {
    engine::GameObject* object = device.Find(paths::kManager);
    return object ? object->GetComponent<MenuManager>() : nullptr;
  }
  // Code called directly, and not through a tap, needs the device to be the current one, as the
  // singletons are found per device. The scope lasts until the call has returned its result.
  template <class F>
  auto Run(F&& call) {
    engine::DeviceScope scope(device);
    return call();
  }
  int Coins() { return core::profile::GetInt(device.prefs(), core::profile::COINS); }
  int Xp() { return core::profile::GetInt(device.prefs(), core::profile::XP); }

  // Inactive objects are searched as well, so a closed panel is found and reported as hidden. An
  // object that is itself active but sits under an inactive parent is not shown either, and a path
  // that finds nothing counts as not shown.
  bool Shown(std::string_view path) {
    engine::GameObject* object = device.FindIncludingInactive(path);
    return object && object->activeInHierarchy();
  }
  // An empty result can mean an absent object or one that carries no text.
  std::string TextOf(std::string_view path) {
    engine::GameObject* object = device.FindIncludingInactive(path);
    return object ? engine::ShownText(*object).value_or("") : "";
  }
  bool Tappable(std::string_view path) { return support::Tappable(device, path); }
  void Tap(std::string_view path) { support::Tap(device, path); }
  // A true result from the screenshot fails the test. The picture's content is not compared with
  // anything.
  void Picture(const std::string& name) {
    std::filesystem::create_directories(PictureDir());
    EXPECT_FALSE(device.GetSubsystem<engine::Renderer>()->Screenshot(PictureDir() / name));
  }
};

// Follows one video from offer to close. The balance goes from 1000 to 1200 at the end of the
// countdown and is read again after the close and the next load, so a second payment at either of
// those points would show as 1400.
TEST(AdManager, TheMenusVideoPaysItsCoinsOnceWithTheRewardXpAndClosingLoadsTheNextOne) {
  Phone phone;
  core::profile::SetInt(phone.device.prefs(), core::profile::COINS, 1000);
  phone.OpenMenu();
  // An assertion, because without a loaded video the taps below would open another panel and the
  // rest would mean nothing.
  ASSERT_TRUE(phone.Run([&] { return phone.adverts().IsRewardedVideoAvailable(); }));

  phone.Tap(paths::kFreeCoins);
  EXPECT_EQ(phone.TextOf(paths::kWatchAdMessage), "Watch a video to get 200 coins.");
  phone.Tap(paths::kWatchVideo);
  EXPECT_TRUE(phone.ads->videoShown());
  EXPECT_FALSE(phone.Tappable(paths::kRewardOk)) << "the video covers the menu";
  // Together with the next advance this brackets the countdown: it is unfinished after 5.5 seconds
  // and over after 6.5.
  phone.device.Advance(5.5);
  EXPECT_EQ(phone.Coins(), 1000) << "nothing is paid before the end of the countdown";

  phone.device.Advance(1.0);
  EXPECT_EQ(phone.Coins(), 1200);
  EXPECT_EQ(phone.Xp(), 20) << "the rewarded video's XP, through the progression";
  EXPECT_TRUE(phone.Shown(paths::kRewardPanel));
  EXPECT_EQ(phone.TextOf(paths::kRewardMessage), "You have received 200 coins.");
  EXPECT_EQ(phone.TextOf(paths::kCoinsText), "1200") << "the balance label already includes them";
  phone.Picture("menu_video_earned.png");

  phone.Tap(kVideoClose);
  EXPECT_FALSE(phone.ads->videoShown());
  // A video is used up by being shown. Asked right after the close, the manager has none, because
  // the next load has only just begun.
  EXPECT_FALSE(phone.Run([&] { return phone.adverts().IsRewardedVideoAvailable(); }));
  phone.device.Advance(1.2);
  EXPECT_TRUE(phone.Run([&] { return phone.adverts().IsRewardedVideoAvailable(); }))
      << "closing the video loads the next one";
  EXPECT_EQ(phone.Coins(), 1200) << "paid once";
  EXPECT_EQ(phone.Xp(), 20);
  phone.Tap(paths::kRewardOk);
  EXPECT_FALSE(phone.Shown(paths::kRewardPanel));
}

// The same two taps lead to three results, depending on the state of the load: the not-available
// panel while it runs, the retry panel once it has failed, and the video once a retry has
// succeeded.
TEST(AdManager, TheOfferIsNotAvailableWhileLoadingAndAfterAFailureOnlyRetryLoadsAgain) {
  Phone phone;
  // Set before the scene loads, so that the very first request already runs into the failure.
  phone.device.prefs().SetInt(engine::ads::FORCE_FAILURES_KEY, 1);
  phone.Load(scenes::kMenuScene);
  const int coins = phone.Coins();

  phone.Tap(paths::kFreeCoins);
  phone.Tap(paths::kWatchVideo);
  EXPECT_TRUE(phone.Shown(paths::kNoVideoPanel)) << "still loading";
  EXPECT_FALSE(phone.Shown(paths::kWatchAdPanel));
  phone.Tap(paths::kNoVideoOk);

  // Long enough for the first load to have ended, so the next taps meet a failure and no longer a
  // load in progress.
  phone.device.Advance(1.5);
  phone.Tap(paths::kFreeCoins);
  phone.Tap(paths::kWatchVideo);
  EXPECT_TRUE(phone.Shown(paths::kVideoRetryPanel)) << "the load failed";
  EXPECT_FALSE(phone.Shown(paths::kWatchAdPanel));
  phone.Picture("menu_video_retry.png");

  // Lifting the forced failure must not start a load. Three seconds is well over the 1.2 that a
  // load is given below, so a video that is still missing shows that none was requested.
  phone.device.prefs().SetInt(engine::ads::FORCE_FAILURES_KEY, 0);
  phone.device.Advance(3.0);
  EXPECT_FALSE(phone.Run([&] { return phone.adverts().IsRewardedVideoAvailable(); }))
      << "a failed video is not reloaded by itself";
  phone.Tap(paths::kVideoRetry);
  EXPECT_FALSE(phone.Shown(paths::kVideoRetryPanel));
  phone.device.Advance(1.2);
  EXPECT_TRUE(phone.Run([&] { return phone.adverts().IsRewardedVideoAvailable(); }));
  phone.Tap(paths::kFreeCoins);
  phone.Tap(paths::kWatchVideo);
  EXPECT_TRUE(phone.ads->videoShown());
  // The video has started but its countdown has not run out, so the balance is still the one read
  // at the beginning.
  EXPECT_EQ(phone.Coins(), coins);
}

// There is no match in the menu and so no stake to multiply. The request is still accepted and the
// video plays to its end, but the balance stays as it was.
TEST(AdManager, TheDoubleCoinsVideoPaysNothingInTheMenu) {
  Phone phone;
  phone.OpenMenu();
  const int coins = phone.Coins();
  EXPECT_TRUE(phone.Run([&] { return phone.adverts().showRewardedVideoToDoubleCoins(); }));
  // The call above did not come through a tap, so a frame is run before the video is looked for.
  phone.device.Tick(kFrame);
  EXPECT_TRUE(phone.ads->videoShown());
  phone.device.Advance(6.5);
  EXPECT_EQ(phone.Coins(), coins);
  EXPECT_FALSE(phone.Shown(paths::kRewardPanel)) << "no dialog claims coins that were not paid";
  EXPECT_EQ(phone.Xp(), 20) << "the video's XP is granted all the same";
  phone.Tap(kVideoClose);
  EXPECT_FALSE(phone.ads->videoShown());
}

// The first address is kept through a walk from menu to board to menu to match. At each stop the
// survivor's pointers must name the controllers of the scene now loaded, and be null for those
// that went with the old one.
TEST(AdManager, OneManagerSurvivesSceneLoadsAndPointsAtTheCurrentScenesControllers) {
  Phone phone;
  phone.OpenMenu();
  AdManager* first = &phone.adverts();
  EXPECT_EQ(first->manager.get(), phone.menu());

  phone.Load(scenes::kCarromOfflineScene);
  EXPECT_EQ(first->manager.get(), nullptr) << "the unloaded menu's controller counts as absent";

  phone.Load(scenes::kMenuScene);
  EXPECT_EQ(&phone.adverts(), first);
  // Coming back to the menu must not leave a second manager beside the survivor.
  EXPECT_EQ(phone.device.FindObjectsOfType<AdManager>().size(), 1u);
  // Without this assertion the comparison below would also hold if both pointers were null.
  ASSERT_NE(phone.menu(), nullptr);
  EXPECT_EQ(first->manager.get(), phone.menu()) << "the survivor has the new menu";
  EXPECT_EQ(first->gameManager(), nullptr);

  engine::net::NetworkClient* client = engine::net::NetworkClient::Find(phone.device);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->SetOfflineMode(true));
  phone.Load(scenes::kSoccerGameplayScene);
  EXPECT_EQ(phone.device.FindObjectsOfType<AdManager>().size(), 1u);
  EXPECT_EQ(first->manager.get(), nullptr);
  EXPECT_EQ(first->gameManager(), match::SoccerGameManager::Instance.GetFor(phone.device));
  // Rules out that the line above passed by comparing null with null.
  EXPECT_NE(first->gameManager(), nullptr);
  client->SetOfflineMode(false);
}

// With a stake of 5000 the video pays 4 x 5000 = 20000. The stake is written into the settings
// before the match scene loads.
TEST(AdManager, TheMatchsDoubleCoinsVideoPaysFourTimesTheStakeAndGoingHomeBringsTheInterstitial) {
  Phone phone;
  phone.OpenMenu();
  engine::net::NetworkClient* client = engine::net::NetworkClient::Find(phone.device);
  ASSERT_TRUE(client->SetOfflineMode(true));
  core::LevelManager::instance.GetFor(phone.device)->gameBet = 5000;
  phone.Load(scenes::kSoccerGameplayScene);
  // Read once the match scene is loaded, so whatever the scene does to the balance while starting
  // is not mistaken for part of the reward.
  const int coins = phone.Coins();
  match::SoccerGameManager* match = match::SoccerGameManager::Instance.GetFor(phone.device);
  ASSERT_NE(match, nullptr);

  phone.Run([&] { match->OnDoubleCoinsClicked(); });
  phone.device.Tick(kFrame);
  EXPECT_TRUE(phone.ads->videoShown());
  // The click stores the day of the month by the device's local time: on the 14th the key holds
  // 14. It is written when the video starts, before anything is paid.
  const auto today = engine::CivilFromTicks(phone.device.app().LocalTicks());
  ASSERT_TRUE(today);
  EXPECT_EQ(core::profile::GetInt(phone.device.prefs(), core::profile::DOUBLE_COIN), today->day);
  phone.device.Advance(6.5);
  EXPECT_EQ(phone.Coins(), coins + 20000);
  phone.Tap(kVideoClose);
  EXPECT_FALSE(phone.ads->videoShown());

  // The end panel's home control leads to the menu, under the interstitial.
  phone.Run([&] { match->OnHomeClicked(); });
  // One frame is enough for both the change of scene and the card on top of it.
  phone.device.Tick(kFrame);
  EXPECT_EQ(phone.device.activeSceneName(), scenes::kMenuScene);
  EXPECT_TRUE(phone.ads->interstitialShown());
  client->SetOfflineMode(false);
}

// The request comes two frames after the scene load, before a card is ready. Two seconds later one
// has had time to arrive and still must not appear: an early request is dropped, not remembered.
TEST(AdManager, ShowInterstitialBeforeAnyLoadDoesNothing) {
  Phone phone;
  phone.Load(scenes::kMenuScene);
  phone.Run([&] { phone.adverts().ShowInterstitial(); });
  phone.device.Advance(2.0);
  EXPECT_FALSE(phone.ads->interstitialShown());
}

// The second trip is the point of the loop: the card of the first is used up on closing, so it
// passes only if another was loaded in between.
TEST(AdManager, LeavingTheBoardForTheMenuShowsTheInterstitialAndEachTripHasAFreshOne) {
  Phone phone;
  phone.OpenMenu();
  for (int trip = 0; trip < 2; ++trip) {
    SCOPED_TRACE(trip);
    // Which of the two buttons is there depends on whether the main panel or the new player's
    // panel is shown.
    phone.Tap(phone.Shown(paths::kCarrom) ? paths::kCarrom : paths::kTutorialCarrom);
    phone.device.Advance(0.5);
    ASSERT_EQ(phone.device.activeSceneName(), scenes::kCarromOfflineScene);
    // The card belongs to the way back; entering the board must not bring it up.
    EXPECT_FALSE(phone.ads->interstitialShown());
    phone.Tap(scenes::carrom_screen::kQuit);
    phone.Tap(scenes::carrom_screen::kLeave);
    EXPECT_EQ(phone.device.activeSceneName(), scenes::kMenuScene);
    EXPECT_TRUE(phone.ads->interstitialShown());
    EXPECT_FALSE(phone.Tappable(paths::kCarrom) || phone.Tappable(paths::kTutorialCarrom))
        << "the card covers the menu";
    if (trip == 0) phone.Picture("menu_interstitial.png");
    phone.Tap(kInterstitialClose);
    EXPECT_FALSE(phone.ads->interstitialShown());
    phone.device.Advance(1.2);  // the next card loads
  }
}

// The banner has to go and come back with each panel, and the trip to the challenge checks the
// same across a scene change in both directions.
TEST(AdManager, TheBannerFollowsTheMenusPanelsAndTheModes) {
  Phone phone;
  phone.OpenMenu();
  EXPECT_TRUE(phone.ads->bannerShown());
  phone.Picture("menu_banner.png");

  phone.Tap(paths::kSettings);
  EXPECT_FALSE(phone.ads->bannerShown()) << "hidden while the settings are open";
  phone.Tap(paths::kSettingsClose);
  EXPECT_TRUE(phone.ads->bannerShown());
  phone.Tap(paths::kLeaderboard);
  EXPECT_FALSE(phone.ads->bannerShown()) << "hidden while the leaderboard is open";
  phone.Tap(paths::kLeaderboardClose);
  EXPECT_TRUE(phone.ads->bannerShown());

  phone.Tap(paths::kChallenge);
  phone.device.Advance(0.5);
  ASSERT_EQ(phone.device.activeSceneName(), scenes::kCarromMasterStrikeScene);
  EXPECT_FALSE(phone.ads->bannerShown()) << "hidden during the challenge";
  // A player who can play the round is greeted by its help panel, which has its own way home.
  phone.Tap(phone.Tappable(scenes::master_strike_screen::kHome) ? scenes::master_strike_screen::kHome
                                                                : scenes::master_strike_screen::kHelpHome);
  EXPECT_EQ(phone.device.activeSceneName(), scenes::kMenuScene);
  EXPECT_TRUE(phone.ads->bannerShown());
}

}  // namespace
}  // namespace menu
