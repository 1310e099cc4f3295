#pragma once
// The player's progression: experience points turn into a level through the level table, a level-up
// is flagged for the menu to announce, and changes to the profile are pushed to its cloud copy.
//
// Created by the menu scene. The first copy survives every scene change; each reload of the menu builds
// a new copy, which hands the new scene's references to the survivor, lets it recompute the level (so a
// level-up earned during a match is announced now) and removes itself.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud_api/functions.h"
#include "core/leaderboard_source.h"
#include "core/profile_keys.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace core {

class ProfileCloud;

class LeaderBoardManager : public engine::Component {
 public:
  static constexpr int32_t DEFAULT_FREEZE = profile::FREEZE.fallback;
  static constexpr std::string_view KEY_NAME = profile::NAME.name;
  static constexpr std::string_view KEY_XP = profile::XP.name;
  static constexpr std::string_view KEY_AVATAR = profile::AVATAR.name;
  static constexpr std::string_view KEY_COINS = profile::COINS.name;
  static constexpr std::string_view KEY_LEVEL = profile::LEVEL.name;
  static constexpr std::string_view KEY_STRIKER = profile::STRIKER.name;
  static constexpr std::string_view KEY_STRIKERS = profile::STRIKERS.name;
  static constexpr std::string_view KEY_GEMS = profile::GEMS.name;
  static constexpr std::string_view KEY_TIME = profile::MASTER_STRIKE_TIME.name;
  static constexpr std::string_view KEY_FREEZE = profile::FREEZE.name;

  static constexpr std::string_view DEFAULT_LEVELS =
      "200:450:750:1100:2900:4400:6400:9000:12800:17000:22000:27800:34000:41000:48500:56500:65250:74500:"
      "85000:100000";
  // The size of the table generated when LEVELS is empty.
  static constexpr int32_t GENERATED_LEVEL_COUNT = 200;
  // Seconds after its creation at which the survivor first recomputes the level.
  static constexpr double FIRST_RECOMPUTE_DELAY = 1.0;
  // Between the XP total and the target in the `level` label: a yellow slash.
  static constexpr std::string_view TARGET_SEPARATOR = "<color=#ffff00ff>/</color>";
  // The backend's functions: the three period listings, the player's own record and its save.
  static constexpr std::string_view ZQLFetchAllTime = cloud_api::kFetchAllTimeScores;
  static constexpr std::string_view ZQLFetchMonthly = cloud_api::kFetchMonthlyScores;
  static constexpr std::string_view ZQLFetchWeekly = cloud_api::kFetchWeeklyScores;
  static constexpr std::string_view ZQLFetchUserData = cloud_api::kGetUserDetails;
  static constexpr std::string_view ZQLSaveUserData = cloud_api::kSaveScore;

  // The scene object that carries the menu's level-up check.
  static constexpr std::string_view MENU_MANAGER_OBJECT = "MenuManager";

  // The surviving instance of the running device.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<LeaderBoardManager*> instance;
  static LeaderBoardManager* getInstance() { return instance; }

  // The level table as colon-separated XP totals: entry k is the total at which level k + 2 begins, and
  // the number of entries is the top level. Empty selects the generated table.
  std::string LEVELS{DEFAULT_LEVELS};
  // The parsed table; absent until it has been built.
  std::optional<std::vector<int32_t>> levels;

  // XP granted by the other parts of the game; the scene may set other amounts.
  int32_t WIN_MATCH_XP = 50;
  int32_t LOST_MATCH_XP = 25;
  int32_t REWARDED_AD_XP = 20;
  int32_t INVITE_FRIEND_XP = 30;
  int32_t FACEBOOK_SHARE_XP = 30;

  // The menu's two level labels: the level, and the XP total with the level's target. Absent while no
  // menu scene is loaded; each reload of the menu hands its own labels to the survivor.
  engine::Ref<engine::Text> levelNumber;
  engine::Ref<engine::Text> level;

  // Adds `xps` to the stored XP, flags a level-up when the total reaches the current level's target,
  // recomputes the level and pushes the new total to the cloud copy. Returns the new total, or -1 (and
  // stores nothing) while the level table has not been built.
  int32_t UpdatePlayerPoints(int32_t xps);
  // Builds the level table, derives "level" from "xp", refreshes the menu's two level labels when they
  // exist and lets the menu announce a pending level-up.
  void setLevelAndXP();
  // Parses LEVELS into `levels`; a text of a single piece leaves the table as it was.
  void fillLevels();
  // Replaces `levels` with the generated table: 200, 450, 750, ... (entry i is (i + 1) * (200 + 25 i)).
  void createLevels();

  // Upload hooks of the cloud copy. Each does nothing unless the player is logged in to the social
  // network and the cloud copy has been downloaded (IsCloudCopyReady).
  void UpdatePlayerDetail(std::string_view name, int32_t avatar);
  void UpdatePlayerCoins(int32_t coins);
  void UpdatePlayerDetails();
  void UpdatePlayerStriker();
  void saveXpAndLevels(int32_t xp, int32_t delta);
  // Class-wide forms: call the instance form when a LeaderBoardManager exists, nothing otherwise.
  static void synchPlayerCoins(int32_t coins);
  static void synchPlayerDetails();
  bool IsCloudCopyReady() const;

  // Downloads the logged-in player's cloud copy into the profile store and recomputes the level from
  // the downloaded XP; `done` (for the social module) gets whether it succeeded. Without a login it only
  // logs so.
  void GetUserScore(std::function<void(bool ok)> done = nullptr);

  // ---- The leaderboard screen (leader_board_screen.cpp) ----

  // Rows of the list: 168 units high with 40 units between them, and 20 more for the content's edges.
  static constexpr float ROW_PITCH = 208.0f;
  static constexpr float CONTENT_MARGIN = 20.0f;
  // The own row's rank while the backend does not rank the player: drawn anew on every showing.
  static constexpr int32_t UNRANKED_MIN = 110;
  static constexpr int32_t UNRANKED_MAX = 199;
  static constexpr std::string_view NO_FIGURE = "-";
  // A picture request address for `userId`, relative to the social network's graph.
  static std::string PicturePath(std::string_view userId);

  // Screen references, set by the menu scene; each reload of the menu hands its own to the survivor.
  // The tab labels in period order, their colours (0 selected, 1 the others) and the tab backgrounds.
  std::array<engine::Ref<engine::Text>, 3> titles;
  std::array<engine::Color, 2> states{engine::Color::White(), engine::Color::White()};
  engine::Ref<engine::Image> todayTab, allTimeTab, weeklyTab;
  engine::Color tabSelectedColor = engine::Color::White();
  engine::Color tabUnSelectedColor = engine::Color::White();
  // The row template (a name in the scene catalog, whose root carries "Rank", "Name", "Points" and
  // "Avatar") and the list's content area the rows go under.
  std::string listItem;
  engine::Ref<engine::RectTransform> parentContainer;
  engine::Ref<engine::GameObject> loader;
  // The own row and the prompt shown in its place to a player who is not logged in.
  engine::Ref<engine::GameObject> playerItem;
  engine::Ref<engine::Text> playerName, playerRank, playerPoint;
  engine::Ref<engine::Image> playerImage;
  engine::Ref<engine::GameObject> fb;
  // The built-in avatar pictures by index.
  std::vector<engine::Sprite> avatars;
  // Rows are on screen for this menu scene; cleared by an empty listing and by a new menu scene.
  bool dataLoaded = false;

  void LoadData();
  void GetAllTimeLeaderBoard();
  void GetTodaysLeaderBoard();
  void GetWeeklyLeaderBoard();
  // After a social login: the next opening reloads and selects its tab afresh.
  void ResetLoaderFlag();
  void loadList(LeaderboardPeriod period);
  void clearList();
  // Shows built-in avatar `index` in `picture`, or for -1 the social-network photo of `userId`.
  void loadAvatar(engine::Ref<engine::Image> picture, int32_t index, const std::string& userId);

  void Awake() override;
  void OnDestroy() override;

 private:
  void SelectTab(LeaderboardPeriod period);
  void ShowRows(LeaderboardPeriod period, const std::vector<LeaderboardRow>& rows);
  LeaderboardSource* Source() const;
  void HandOverScreenReferences(LeaderBoardManager& survivor) const;
  // The label of the selected tab (reads absent once its scene is gone) and its period.
  engine::Ref<engine::Text> selectedTitle_;
  LeaderboardPeriod selectedPeriod_ = LeaderboardPeriod::Weekly;

  // The cloud copy when the upload hooks may use it, null otherwise.
  ProfileCloud* ReadyCloud() const;
  // Gives the survivor this copy's references to objects of the newly loaded menu scene.
  void HandOverSceneReferences(LeaderBoardManager& survivor) const;
};

}  // namespace core
