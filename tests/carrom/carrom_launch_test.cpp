// The ways into the offline carrom board: the menu's carrom control and the online match's offline
// control on its searching screen, each tapped as a player taps it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "carrom_fixture.h"
#include "core/level_manager.h"
#include "platform/multiplayer.h"
#include "scenes/carrom_screen.h"
#include "scenes/match_screen.h"
#include "scenes/menu_screen.h"
#include "support/game_device.h"

namespace carrom::testing {
namespace {

using Mode = core::LevelManager::GameMode;

// Starts each test on the menu instead of the fixture's freshly loaded board, so the board can
// only be reached through the control being tapped.
class CarromLaunch : public CarromTest {
 protected:
  void SetUp() override { d().Load("menu"); }
};

TEST_F(CarromLaunch, TheMenuCarromControlOpensTheBoardForTwo) {
  CarromDevice& dev = d();
  // Click returns false without tapping when its control is not found, so the second path is tried
  // only if the first is absent.
  ASSERT_TRUE(dev.Click(scenes::menu_screen::kTutorialCarrom) || dev.Click(scenes::menu_screen::kCarrom));
  dev.device.Tick(kFrame);
  EXPECT_EQ(dev.device.activeSceneName(), scenes::kCarromOfflineScene);
  EXPECT_EQ(core::LevelManager::instance.GetFor(dev.device)->gameMode, Mode::OFFLINE_MODE);
  ASSERT_TRUE(dev.WaitForTurn());
  EXPECT_EQ(dev.TextOf(scenes::carrom_screen::kPlayerName), "Player 1");
  EXPECT_EQ(dev.TextOf(scenes::carrom_screen::kOpponentName), "Player 2");
  EXPECT_TRUE(dev.c().IsPlayerOnePlaying());
  // The target equals one side's full set: 9 white, 9 black and the queen make the 19 pucks of a
  // new board.
  EXPECT_EQ(dev.c().winscore, 9);
  EXPECT_EQ(dev.CountOnBoard(Color::WHITE), 9);
  EXPECT_EQ(dev.CountOnBoard(Color::BLACK), 9);
  EXPECT_EQ(dev.CountOnBoard(Color::RED), 1);
}

TEST_F(CarromLaunch, TheSearchingScreensOfflineControlLeavesTheRoomForTheBoard) {
  CarromDevice& dev = d();
  engine::net::NetworkClient* client = engine::net::NetworkClient::Find(dev.device);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->SetOfflineMode(true));
  // Set to a different mode first, so the final mode check proves that the tap changed it.
  core::LevelManager::instance.GetFor(dev.device)->gameMode = Mode::MULTIPLAYER;
  dev.Load("soccergameplay");
  // Polls for up to 5 simulated seconds, about 300 frames; being in a room here gives the later
  // check that the room was left its meaning.
  ASSERT_TRUE(
      dev.AdvanceUntil([&] { return client->inRoom() && dev.Active(scenes::match_screen::kPlayOffline); }, 5))
      << "the player waits for an opponent, with the offline control shown";
  ASSERT_TRUE(dev.Click(scenes::match_screen::kPlayOffline));
  dev.device.Tick(kFrame);
  EXPECT_EQ(dev.device.activeSceneName(), scenes::kCarromOfflineScene);
  EXPECT_FALSE(client->inRoom()) << "nobody can join a player who has gone to the board";
  EXPECT_EQ(core::LevelManager::instance.GetFor(dev.device)->gameMode, Mode::OFFLINE_MODE);
  // The device is shared by the suite, so the switch is undone for later tests.
  client->SetOfflineMode(false);
}

// The menu keeps the advert banner up on the way to the board, so the board's QUIT must lie above its
// strip on every size of screen (the strip once covered it at 450x800 and 720x1280).
TEST(CarromScreen, QuitLiesClearOfTheBannerStripAtEverySize) {
  for (const auto& [width, height] : {std::pair{450, 800}, std::pair{720, 1280}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    support::PhoneOptions options;
    options.width = width;
    options.height = height;
    support::GameDevice phone(support::Phone(options), {.adverts = true});
    core::profile::SetReturningPlayer(phone.device.prefs(), "Ada");
    phone.Load("menu");
    // The banner has loaded (a second) before the player leaves for the board.
    ASSERT_TRUE(phone.WaitUntil([&] { return phone.Shown("House Ads/Banner"); }, support::DeviceTime(3)));
    ASSERT_TRUE(phone.Tap(scenes::menu_screen::kTutorialCarrom) || phone.Tap(scenes::menu_screen::kCarrom));
    ASSERT_TRUE(
        phone.WaitUntil([&] { return phone.Shown(scenes::carrom_screen::kQuit); }, support::DeviceTime(3)));
    ASSERT_TRUE(phone.Shown("House Ads/Banner")) << "the banner stays over the board";
    const engine::Rect strip =
        phone.Object("House Ads/Banner")->GetComponent<engine::RectTransform>()->screenRect();
    const engine::Rect quit =
        phone.Object(scenes::carrom_screen::kQuit)->GetComponent<engine::RectTransform>()->screenRect();
    // Screen y grows upwards: the strip is the lowest band of the screen.
    EXPECT_GE(quit.yMin(), strip.yMax());
    ASSERT_TRUE(phone.Tap(scenes::carrom_screen::kQuit));
    EXPECT_TRUE(phone.Shown(scenes::carrom_screen::kQuitPanel));
  }
}

}  // namespace
}  // namespace carrom::testing
