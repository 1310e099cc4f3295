// Every path a screen publishes names an object of the built screen: the paths are what tests, QA scripts
// and the driver reach the screens by, so one that drifts from the screen fails here rather than in a
// script. Each screen is loaded as a player first meets it; inactive panels count (their paths must hold
// before they open).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "core/profile_keys.h"
#include "scenes/cards_offline_scene.h"
#include "scenes/cards_screen.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/carrom_screen.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/master_strike_screen.h"
#include "scenes/menu_scene.h"
#include "scenes/menu_screen.h"
#include "scenes/profile_screen.h"
#include "scenes/soccer_help_scene.h"
#include "scenes/store_panel.h"
#include "support/game_device.h"

namespace {

struct Screen {
  std::string_view name;
  std::string_view scene;
  std::span<const std::string_view> paths;
};

TEST(ScreenPaths, EveryPublishedPathNamesAnObjectOfItsBuiltScreen) {
  const Screen screens[] = {
      {"menu", scenes::kMenuScene, scenes::menu_screen::kPaths},
      {"store", scenes::kMenuScene, scenes::store_panel::kPaths},
      {"leaderboard", scenes::kMenuScene, scenes::leaderboard_panel::kPaths},
      {"profile", scenes::kMenuScene, scenes::profile_screen::kPaths},
      {"carrom board", scenes::kCarromOfflineScene, scenes::carrom_screen::kPaths},
      {"daily challenge", scenes::kCarromMasterStrikeScene, scenes::master_strike_screen::kPaths},
      {"card game", scenes::kCardsScene, scenes::cards_screen::kPaths},
      {"tutorial", scenes::kSoccerHelpScene, scenes::soccer_help::kPaths},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    support::GameDevice phone;
    core::profile::SetReturningPlayer(phone.device.prefs(), "Ada");
    phone.Load(screen.scene, 3);
    ASSERT_FALSE(screen.paths.empty());
    for (std::string_view path : screen.paths) EXPECT_NE(phone.Object(path), nullptr) << path;
  }
}

}  // namespace
