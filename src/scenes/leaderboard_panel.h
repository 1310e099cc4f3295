#pragma once
// The menu's leaderboard panel as scene data: the three period tabs, the scroll list the rows go into,
// its loader, the own row pinned under the list and, in its place for a player who is not logged in,
// the login prompt; and the row template the list is filled from.
//
// The menu's screen builds the panel (BuildLeaderboardPanel); the menu scene then hands the panel's
// objects to the scene's LeaderBoardManager (BindLeaderboardPanel), which drives it. The menu's tab
// buttons reach the manager through the menu::LeaderboardScreen on the menu's root.

#include <string_view>

#include "core/leader_board_manager.h"
#include "menu/menu_manager.h"
#include "menu/menu_neighbours.h"
#include "platform/engine.h"
#include "scenes/ui_builder.h"

namespace scenes {

namespace leaderboard_panel {

inline constexpr std::string_view kPanel = "Menu/Leaderboard Panel";
inline constexpr std::string_view kCard = "Menu/Leaderboard Panel/Card";
// The tabs in period order; each carries its background and its "Label".
inline constexpr std::string_view kAllTimeTab = "Menu/Leaderboard Panel/Card/Tabs/All Time";
inline constexpr std::string_view kMonthTab = "Menu/Leaderboard Panel/Card/Tabs/Month";
inline constexpr std::string_view kWeekTab = "Menu/Leaderboard Panel/Card/Tabs/Week";
inline constexpr std::string_view kList = "Menu/Leaderboard Panel/Card/List";
// The rows, one "Leaderboard Row(Clone)" each, with children "Rank", "Name", "Points" and
// "Avatar/Frame/Picture".
inline constexpr std::string_view kContent = "Menu/Leaderboard Panel/Card/List/Content";
inline constexpr std::string_view kLoader = "Menu/Leaderboard Panel/Card/List/Loader";
inline constexpr std::string_view kPlayerItem = "Menu/Leaderboard Panel/Card/Player Item";
inline constexpr std::string_view kPlayerRank = "Menu/Leaderboard Panel/Card/Player Item/Rank";
inline constexpr std::string_view kPlayerName = "Menu/Leaderboard Panel/Card/Player Item/Name";
inline constexpr std::string_view kPlayerPoints = "Menu/Leaderboard Panel/Card/Player Item/Points";
inline constexpr std::string_view kPlayerPicture =
    "Menu/Leaderboard Panel/Card/Player Item/Avatar/Frame/Picture";
inline constexpr std::string_view kLoginPrompt = "Menu/Leaderboard Panel/Card/Login Prompt";

inline constexpr std::string_view kPaths[] = {
    kPanel,  kCard,       kAllTimeTab, kMonthTab,   kWeekTab,      kList,          kContent,
    kLoader, kPlayerItem, kPlayerRank, kPlayerName, kPlayerPoints, kPlayerPicture, kLoginPrompt,
};

// The row template in the scene catalog.
inline constexpr std::string_view kRowTemplate = "Leaderboard Row";
// Rows are this high in the list, with kRowSpacing between them.
inline constexpr float kRowHeight = 168.0f;
inline constexpr float kRowSpacing = 40.0f;

inline constexpr std::string_view kLoginPromptText = "Log in to see your own rank here.";

}  // namespace leaderboard_panel

// The menu's leaderboard buttons land here and go on to the surviving LeaderBoardManager, which drives
// the panel. It sits on the menu's root, which stays active while the panel is hidden.
class LeaderboardPanelLink final : public engine::Component, public menu::LeaderboardScreen {
 public:
  void LoadData() override;
  void GetAllTimeLeaderBoard() override;
  void GetTodaysLeaderBoard() override;
  void GetWeeklyLeaderBoard() override;
  void Clear() override;
};

// Builds the panel (hidden) under the menu's root, its tabs and close control bound to `m`.
void BuildLeaderboardPanel(UiBuilder& b, engine::GameObject& root, menu::MenuManager& m);
// Gives `manager` the panel's tabs, list, loader, own row, login prompt, row template and the built-in
// avatar pictures.
void BindLeaderboardPanel(engine::Device& device, core::LeaderBoardManager& manager);
// Registers the row template.
void RegisterLeaderboardTemplates(engine::SceneCatalog& catalog);

}  // namespace scenes
