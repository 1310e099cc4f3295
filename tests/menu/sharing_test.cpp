// The menu's ways out of the game, tapped as a player taps them: the share button's sheet, the rate-us
// prompt after won matches, the store and the maker's pages, and the panel of the maker's other games.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "menu_test_device.h"
#include "scenes/menu_screen.h"

namespace menu::testing {
namespace {

namespace paths = scenes::menu_screen;

class Sharing : public ::testing::Test {
 protected:
  Sharing() {
    // The clipboard lives in SDL's video subsystem; a test machine has no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    core::profile::SetReturningPlayer(menu.prefs(), "Ada");
    core::profile::SetInt(menu.prefs(), core::profile::SHOW_HELP, 0);
  }
  // Back to the menu from an online match the player won, on `day` of March 2024.
  void WinAMatchAndReturnOn(int day) {
    menu.clock->Set(TicksOf(2024, 3, day));
    menu.Run([&] { menu.settings().showRateUs(); });
    menu.LoadMenu();
  }
  // The screen as a PNG, to look at (BREVANTA_PICTURES names the folder; the test's temporary one else).
  void Picture(const std::string& name) {
    const char* dir = std::getenv("BREVANTA_PICTURES");
    const std::filesystem::path folder =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(::testing::TempDir()) / "sharing";
    std::filesystem::create_directories(folder);
    menu.device.Tick(MenuTestDevice::kFrame);
    EXPECT_FALSE(menu.renderer->Screenshot(folder / (name + ".png")));
  }
  std::string LastLink() { return menu.openedLinks.empty() ? "" : menu.openedLinks.back().back(); }

  MenuTestDevice menu;
};

TEST_F(Sharing, TheShareButtonOpensTheSheetWithTheMenusTextAndTheLinkWhichCopyPutsOnTheClipboard) {
  menu.LoadMenu();
  menu.Tap(paths::kShareApp);
  ASSERT_TRUE(menu.Shown("Share Via"));
  Picture("share-sheet");
  const std::string text =
      "I'm winnning at Brevanta. Think you can beat me?\nDownload today and join me for an exciting match\n"
      "https://brevanta.example/play";
  EXPECT_EQ(menu.TextOf("Share Via/Card/Text/Words"), text);
  EXPECT_EQ(menu.TextOf("Share Via/Card/Subject"), "Brevanta");
  menu.Tap("Share Via/Card/Copy");
  char* copied = SDL_GetClipboardText();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::string(copied), text);
  SDL_free(copied);
  menu.Tap("Share Via/Card/Close");
  EXPECT_FALSE(menu.Shown("Share Via"));
}

TEST_F(Sharing, TheRatePromptNeverReturnsAfterRatingAndComesBackAfterLaterOnAFarEnoughDay) {
  menu.LoadMenu();
  EXPECT_FALSE(menu.Shown(paths::kRateUsPanel)) << "no won match yet";

  WinAMatchAndReturnOn(15);
  ASSERT_TRUE(menu.Shown(paths::kRateUsPanel));
  Picture("rate-us");
  menu.Tap(paths::kRateUsLater);
  EXPECT_FALSE(menu.Shown(paths::kRateUsPanel));
  EXPECT_EQ(core::profile::GetInt(menu.prefs(), core::profile::CAN_SHOW_RATE_US), 1);
  EXPECT_TRUE(menu.openedLinks.empty());

  // The same day it stays away; a day later it comes back.
  WinAMatchAndReturnOn(15);
  EXPECT_FALSE(menu.Shown(paths::kRateUsPanel));
  WinAMatchAndReturnOn(16);
  ASSERT_TRUE(menu.Shown(paths::kRateUsPanel));

  // RATE NOW opens the store page and ends the prompt for good.
  menu.Tap(paths::kRateUsRate);
  EXPECT_FALSE(menu.Shown(paths::kRateUsPanel));
  EXPECT_EQ(LastLink(), "https://store.brevanta.example/details?id=com.brevanta.game");
  EXPECT_EQ(core::profile::GetInt(menu.prefs(), core::profile::CAN_SHOW_RATE_US), 0);
  for (const int day : {20, 28, 3}) {
    WinAMatchAndReturnOn(day);
    EXPECT_FALSE(menu.Shown(paths::kRateUsPanel)) << "day " << day;
  }
}

TEST_F(Sharing, TheStoreAndTheMakersPagesAndTheOtherGamesOpenTheirLinks) {
  menu.LoadMenu();
  Picture("menu");
  menu.Tap(paths::kInvite);
  Picture("invite-panel");
  menu.Tap(paths::kInviteClose);
  menu.Tap(paths::kSettings);
  Picture("settings");
  const std::vector<std::pair<std::string_view, std::string>> links = {
      {paths::kRateUs, "https://store.brevanta.example/details?id=com.brevanta.game"},
      {paths::kLikeUs, "https://social.brevanta.example/brevanta"},
      {paths::kFollowUs, "https://microblog.brevanta.example/brevanta"},
  };
  for (const auto& [control, link] : links) {
    menu.Tap(control);
    EXPECT_EQ(LastLink(), link) << control;
  }
  menu.Tap(paths::kMoreGames);
  ASSERT_TRUE(menu.Shown(paths::kMoreGamesPanel));
  Picture("more-games");
  EXPECT_EQ(menu.TextOf("Menu/More Games Panel/Card/Game 2/Name"), "Brevanta Pool Stars");
  menu.Tap(paths::kMoreGamesFirstGet);
  EXPECT_EQ(LastLink(), "https://store.brevanta.example/details?id=com.brevanta.carrom");
  menu.Tap(paths::kMoreGamesClose);
  EXPECT_FALSE(menu.Shown(paths::kMoreGamesPanel));
  menu.Tap(paths::kSettingsClose);
  // Every link went to the desktop's handler, never a shell.
  for (const auto& argv : menu.openedLinks) EXPECT_EQ(argv.front(), "xdg-open");
}

}  // namespace
}  // namespace menu::testing
