// The menu controller driven through its screen: start-up, the launch of every mode and what it writes
// into the match settings, the stake check, the city selection, the update gate, the back key, the private
// match code, the level-up dialog, the settings switches, and the buttons that hand over to the parts
// beside the menu.
#include "menu/menu_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/advert_placement.h"
#include "menu/menu_neighbours.h"
#include "menu_test_device.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/store_panel.h"

namespace menu::testing {
namespace {

using City = core::LevelManager::City;
using GameMode = core::LevelManager::GameMode;
using Calls = std::vector<std::string>;
namespace profile = core::profile;

// Stand-ins for the parts beside the menu that this build does not have (the advert network cannot exist
// on this machine at all): each only records what the menu asked of it.
class RecordingAdverts : public engine::Component, public core::AdvertPlacement {
 public:
  // The list belongs to the test, which reads and clears it while the component lives on an object
  // of the device. The same holds for the two recorders below.
  explicit RecordingAdverts(Calls& calls) : calls_(calls) {}
  void showAd() override { calls_.push_back("showAd"); }
  void hideAd() override { calls_.push_back("hideAd"); }
  void ShowInterstitial() override { calls_.push_back("ShowInterstitial"); }
  // Reports that a video was started, so the caller takes its success path although nothing plays.
  bool showRewardedVideoToDoubleCoins() override {
    calls_.push_back("showRewardedVideoToDoubleCoins");
    return true;
  }
  // Not recorded, nor is the coin amount below: both are questions, not requests, and the exact
  // lists the tests compare stay the same however often the menu asks.
  bool IsRewardedVideoAvailable() const override { return true; }
  bool showRewardedVideo() override {
    calls_.push_back("showRewardedVideo");
    return true;
  }
  void RetryRewardedVideo() override { calls_.push_back("RetryRewardedVideo"); }
  int32_t watchAdCoins() const override { return 200; }

 private:
  Calls& calls_;
};

// Records the names in the order of the calls, so a test can also check that the data is loaded
// before the banner is hidden.
class RecordingLeaderboard : public engine::Component, public LeaderboardScreen {
 public:
  explicit RecordingLeaderboard(Calls& calls) : calls_(calls) {}
  void LoadData() override { calls_.push_back("LoadData"); }
  void GetAllTimeLeaderBoard() override { calls_.push_back("GetAllTimeLeaderBoard"); }
  void GetTodaysLeaderBoard() override { calls_.push_back("GetTodaysLeaderBoard"); }
  void GetWeeklyLeaderBoard() override { calls_.push_back("GetWeeklyLeaderBoard"); }
  void Clear() override { calls_.push_back("Clear"); }

 private:
  Calls& calls_;
};

class RecordingSocial : public engine::Component, public SocialSharing {
 public:
  explicit RecordingSocial(Calls& calls) : calls_(calls) {}
  void Challenge() override { calls_.push_back("Challenge"); }
  void ShareFacebook() override { calls_.push_back("ShareFacebook"); }

 private:
  Calls& calls_;
};

// Compares whole names: looking for "click" does not find a longer name that contains it.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every shown object of the screen, by path: what the player sees.
std::vector<std::string> ShownObjects(MenuTestDevice& menu) {
  std::vector<std::string> shown;
  for (engine::GameObject* object : menu.device.AllObjects()) {
    // The slash after the root keeps out the root itself and any neighbour whose name merely
    // starts the same way: with a root called A, the path A/x counts and AB/x does not.
    if (object->activeInHierarchy() && object->path().starts_with(std::string(paths::kRoot) + "/")) {
      shown.push_back(object->path());
    }
  }
  return shown;
}

// Gives the button of one city, as the taps need it.
std::string CityPath(const char* name) {
  return std::string(paths::kCities) + "/" + name;
}

// A profile that has been through the tutorial, so the main panel is the plain one.
void ReturningPlayer(MenuTestDevice& menu, int32_t coins = 5000) {
  // The help flag has to be written as 0, since an absent one counts as a tutorial still pending.
  // Other keys are left as they are, so a test that reuses the device keeps them. The default of
  // 5000 covers the stakes of 250, 500 and 2500 that the tests choose.
  profile::SetString(menu.prefs(), profile::NAME, "Ann");
  profile::SetInt(menu.prefs(), profile::SHOW_HELP, 0);
  profile::SetInt(menu.prefs(), profile::COINS, coins);
}

// ---- Start-up ----

TEST(MenuStart, ShowsTheBalanceTheSettingsIconsAndTheChallengeMark) {
  // The four switches get different values so that an icon wired to the wrong key shows up: sound
  // and vibration off, music and messages on. They are written before the load because the icons
  // are set at the start of the menu.
  MenuTestDevice menu;
  ReturningPlayer(menu, 12500);
  profile::SetInt(menu.prefs(), profile::AUDIO, 0);
  profile::SetInt(menu.prefs(), profile::MUSIC, 1);
  profile::SetInt(menu.prefs(), profile::VIBRATE, 0);
  profile::SetInt(menu.prefs(), profile::SHOW_CUSTOM_MESSAGE, 2);  // any value but 0 counts as on
  menu.LoadMenu();

  MenuManager& m = menu.manager();
  // From 12500 the label becomes 12500 / 1000 with two decimals and a K, while the field beside it
  // keeps the plain number. Balances such as 5500 are written out in full.
  EXPECT_EQ(menu.TextOf(paths::kCoinsText), "12.50K");
  EXPECT_EQ(m.coins, 12500);
  EXPECT_FLOAT_EQ(m.AppVersion, 1.5f) << "the build's version label, read as a number";
  EXPECT_TRUE(m.audioToggle->sprite == m.diabledAudio);
  EXPECT_TRUE(m.musicToggle->sprite == m.enabledAudio);
  EXPECT_TRUE(m.vibrationToggle->sprite == m.diabledAudio);
  EXPECT_TRUE(m.messageToggle->sprite == m.enabledAudio);
  // A named player past the tutorial who never played the challenge is due a round.
  EXPECT_TRUE(menu.Shown(paths::kChallengeReadyMark));
  EXPECT_TRUE(m.masterStrikerAnimator->enabled);

  // The last round started an hour ago: the mark stays as the scene has it, off.
  profile::SetString(menu.prefs(), profile::MASTER_STRIKE_TIME,
                     engine::FormatTicks(menu.clock->NowTicks() - 3600 * engine::kTicksPerSecond));
  // The mark is decided when the menu starts, so the new time needs a new load to take effect.
  menu.LoadMenu();
  EXPECT_FALSE(menu.Shown(paths::kChallengeReadyMark));
  EXPECT_FALSE(menu.manager().masterStrikerAnimator->enabled);
}

// Looks on both sides of the half second, at 0.4 and at 0.6. Reading the sounds also empties the
// list, so the second look covers just the last 0.2 seconds.
TEST(MenuStart, BackgroundMusicStartsHalfASecondInWhenMusicIsOn) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  menu.device.Advance(0.4);
  EXPECT_FALSE(Contains(menu.Sounds(), "background"));
  menu.device.Advance(0.2);
  EXPECT_TRUE(Contains(menu.Sounds(), "background"));

  // The key is read when the half second is up: switched off in between, nothing plays.
  menu.LoadMenu();
  profile::SetInt(menu.prefs(), profile::MUSIC, 0);
  // Silences what the first start left playing, so that a background sound found afterwards could
  // come only from the second start.
  menu.Run([&] { core::AudioManager::getInstance()->StopSound("background"); });
  menu.device.Advance(1.0);
  EXPECT_FALSE(Contains(menu.Sounds(), "background"));
}

// Runs the check against the stored profile directly, case by case, without reloading the menu:
// the method reads the keys at each call.
TEST(MenuChallenge, ReadyOnlyForANamedPlayerPastTheTutorialADayAfterTheLastRound) {
  MenuTestDevice menu;
  menu.LoadMenu();
  // Taken once for the whole table. Cases that differ by a single tick work because no frame is
  // run between here and the last check.
  const int64_t now = menu.clock->NowTicks();
  const int64_t day = engine::kTicksPerDay;
  // The wait is a day plus one millisecond, counted in ticks. An elapsed time of exactly a day is
  // too short, a day and a millisecond less one tick is still too short, and a day and a full
  // millisecond is enough.
  const int64_t millisecond = engine::kTicksPerSecond / 1000;
  const struct {
    const char* name = nullptr;
    // An empty optional means that the key is not written at all, which is a different case from
    // an empty name or a stored 0.
    std::optional<std::string> playerName;
    std::optional<int32_t> showHelp;
    std::optional<std::string> lastRound;
    bool ready = false;
  } cases[] = {
      {"no name, never played", std::nullopt, 0, std::nullopt, false},
      {"empty name", "", 0, std::nullopt, false},
      {"tutorial pending (absent flag)", "Ann", std::nullopt, std::nullopt, false},
      {"tutorial pending", "Ann", 1, engine::FormatTicks(now - 30 * day), false},
      {"never played", "Ann", 0, std::nullopt, true},
      {"exactly a day ago", "Ann", 0, engine::FormatTicks(now - day), false},
      {"a day and a millisecond ago", "Ann", 0, engine::FormatTicks(now - day - millisecond), true},
      {"a tick short of that", "Ann", 0, engine::FormatTicks(now - day - millisecond + 1), false},
      {"in the future (clock set back)", "Ann", 0, engine::FormatTicks(now + day), false},
      {"unreadable: taken as never played", "Ann", 0, "yesterday", true},
  };
  for (const auto& c : cases) {
    // Removes what the case before has written, so that an absent key really is absent.
    menu.prefs().DeleteAll();
    if (c.playerName) profile::SetString(menu.prefs(), profile::NAME, *c.playerName);
    if (c.showHelp) profile::SetInt(menu.prefs(), profile::SHOW_HELP, *c.showHelp);
    if (c.lastRound) profile::SetString(menu.prefs(), profile::MASTER_STRIKE_TIME, *c.lastRound);
    // Starts as the opposite of what is expected, so the case fails if the call never sets it.
    bool ready = !c.ready;
    menu.Run([&] { ready = menu.manager().IsMasterStrikeReady(); });
    EXPECT_EQ(ready, c.ready) << c.name;
  }
}

// ---- The stake check ----

TEST(MenuLaunch, AShortBalanceShowsWhatIsMissingAndStaysInTheMenu) {
  // Dubai asks for 500, so a balance of 400 lacks 100. The refusal must leave the player on the
  // city selection, with the balance as it was.
  MenuTestDevice menu;
  ReturningPlayer(menu, 400);
  menu.LoadMenu();
  menu.Tap(paths::kPlayOnline);
  // Empties the list, so the click checked below comes from the city and not from the button
  // before it.
  menu.Sounds();
  menu.Tap(CityPath("Dubai"));

  EXPECT_TRUE(menu.Shown(paths::kNoCoinsPanel));
  EXPECT_EQ(menu.TextOf(paths::kNoCoinsDetail), "You need 100 more coins.");
  EXPECT_TRUE(Contains(menu.Sounds(), "click"));
  // Gives a scene load that was wrongly requested the time to show itself.
  menu.device.Advance(0.5);
  EXPECT_EQ(menu.loaded, std::vector<std::string>{});
  EXPECT_EQ(menu.device.activeSceneName(), "menu");
  // The city and its stake are written before the check; the balance is not touched.
  EXPECT_EQ(menu.settings().city, City::DUBAI);
  EXPECT_EQ(menu.settings().gameBet, 500);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 400);

  menu.Tap(paths::kNoCoinsOk);
  EXPECT_FALSE(menu.Shown(paths::kNoCoinsPanel));
  EXPECT_TRUE(menu.Shown(paths::kCitySelection));

  // The cheapest city, and a value outside the table, both ask for 250.
  profile::SetInt(menu.prefs(), profile::COINS, 249);
  // Here 250 - 249 = 1. The balance was changed in the profile without a reload, so the check must
  // read the stored value and not the one shown on the screen.
  menu.Tap(CityPath("Delhi"));
  EXPECT_EQ(menu.TextOf(paths::kNoCoinsDetail), "You need 1 more coins.");
  menu.Tap(paths::kNoCoinsOk);
  profile::SetInt(menu.prefs(), profile::COINS, 100);
  // No button can send this value, so the method is called directly. It falls back to the lowest
  // stake: 250 - 100 = 150 coins missing, and 250 is also what ends up in the settings.
  menu.Run([&] { menu.manager().OnPlayGameClicked(static_cast<City>(9)); });
  EXPECT_EQ(menu.TextOf(paths::kNoCoinsDetail), "You need 150 more coins.");
  EXPECT_EQ(menu.settings().gameBet, 250);
}

// The boundary of the stake check: 500 coins for a stake of 500 is enough, while in the test above
// a single missing coin already refuses.
TEST(MenuLaunch, ABalanceEqualToTheStakeLaunchesTheMatch) {
  MenuTestDevice menu;
  ReturningPlayer(menu, 500);
  menu.LoadMenu();
  menu.Tap(paths::kPlayOnline);
  menu.Tap(CityPath("Dubai"));
  // The menu's own load is not entered in this list, so it holds exactly the scene that the city
  // led to.
  EXPECT_EQ(menu.loaded, std::vector<std::string>{"soccergameplay"});
  EXPECT_EQ(menu.device.activeSceneName(), "soccergameplay");
  EXPECT_EQ(menu.settings().gameMode, GameMode::MULTIPLAYER);
  EXPECT_EQ(menu.settings().gameBet, 500);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 500) << "the match takes the stake, not the menu";
}

// ---- What every launch writes and loads ----

TEST(MenuLaunch, EachLauncherWritesItsChoiceSetsTheBannerAndLoadsItsScene) {
  // Each row is a way out of the menu. The settings are filled with marker values first, so a
  // launcher that writes more than its share fails just as one that writes too little.
  MenuTestDevice menu;
  Calls adverts;
  menu.extras = [&adverts](engine::Device& d) {
    d.CreateGameObject("AdManager").AddComponent<RecordingAdverts>(adverts);
  };
  // Values no launcher writes, so an untouched field shows: the tutorial mode is set by no launcher.
  constexpr GameMode kUntouchedMode = GameMode::HELP_MODE;
  // Not a stake that any row expects, so finding it afterwards means that the field was left
  // alone.
  constexpr int32_t kUntouchedBet = 1234;
  constexpr City kUntouchedCity = City::SYDNEY;
  const std::string untouchedRoom = "7777";
  const struct {
    const char* name;
    // Chooses the panel the taps start from: 0 gives the main panel, 1 the new player's.
    int32_t showHelp;
    std::vector<std::string> taps;
    std::string code;  // typed into the code field after the taps, then Join
    GameMode mode;
    int32_t bet;
    City city;
    std::string room;
    std::string scene;
    std::string banner;  // the last banner request, empty for none
  } cases[] = {
      {"online match by city",
       0,
       {std::string(paths::kPlayOnline), CityPath("London")},
       "",
       GameMode::MULTIPLAYER,
       2500,
       City::LONDON,
       untouchedRoom,
       "soccergameplay",
       "hideAd"},
      {"create a private match",
       0,
       {std::string(paths::kPlayWithFriends), std::string(paths::kCreateRoom)},
       "",
       GameMode::CREATE_ROOM,
       kUntouchedBet,
       kUntouchedCity,
       untouchedRoom,
       "soccergameplay",
       "hideAd"},
      {"join a private match",
       0,
       {std::string(paths::kPlayWithFriends), std::string(paths::kJoinRoom)},
       "4821",
       GameMode::JOIN_ROOM,
       kUntouchedBet,
       kUntouchedCity,
       "4821",
       "soccergameplay",
       "hideAd"},
      {"offline carrom",
       0,
       {std::string(paths::kCarrom)},
       "",
       GameMode::OFFLINE_MODE,
       kUntouchedBet,
       kUntouchedCity,
       untouchedRoom,
       "CarromOffline",
       "showAd"},
      {"tutorial from the help icon",
       0,
       {std::string(paths::kHelp)},
       "",
       kUntouchedMode,
       kUntouchedBet,
       kUntouchedCity,
       untouchedRoom,
       "soccerhelp",
       "hideAd"},
      {"tutorial from the new player's panel",
       1,
       {std::string(paths::kStartTutorial)},
       "",
       kUntouchedMode,
       kUntouchedBet,
       kUntouchedCity,
       untouchedRoom,
       "soccerhelp",
       "hideAd"},
      {"online match from the new player's panel",
       1,
       {std::string(paths::kTutorialPlayOnline), CityPath("Delhi")},
       "",
       GameMode::MULTIPLAYER,
       250,
       City::DELHI,
       untouchedRoom,
       "soccergameplay",
       "hideAd"},
      {"the daily challenge",
       0,
       {std::string(paths::kChallenge)},
       "",
       kUntouchedMode,
       kUntouchedBet,
       kUntouchedCity,
       untouchedRoom,
       "CarromMasterStrike",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the next line, because it sets the help flag to 0 and the row's own value
    // must win. It also restores the 5000 coins.
    ReturningPlayer(menu);
    profile::SetInt(menu.prefs(), profile::SHOW_HELP, c.showHelp);
    menu.loaded.clear();
    menu.LoadMenu();
    // The reference is used again after the launch: the settings outlive the menu scene, which is
    // how a choice made here reaches the next one.
    core::LevelManager& settings = menu.settings();
    // The markers are written after the menu has started and before the first tap, so a change
    // found later was made by the taps.
    settings.gameMode = kUntouchedMode;
    settings.gameBet = kUntouchedBet;
    settings.city = kUntouchedCity;
    settings.roomName = untouchedRoom;
    // Drops the banner requests of the menu's own start, which would otherwise count for a row
    // that expects none.
    adverts.clear();

    for (const std::string& tap : c.taps) menu.Tap(tap);
    if (!c.code.empty()) {
      menu.Type(paths::kRoomCodeField, c.code);
      menu.Tap(paths::kRoomCodeJoin);
    }
    // Lets the launch finish, whether it came from a tap or from the code panel's Join.
    menu.device.Tick(MenuTestDevice::kFrame);

    EXPECT_EQ(menu.loaded, std::vector<std::string>{c.scene});
    EXPECT_EQ(menu.device.activeSceneName(), c.scene);
    EXPECT_EQ(settings.gameMode, c.mode);
    EXPECT_EQ(settings.gameBet, c.bet);
    EXPECT_EQ(settings.city, c.city);
    EXPECT_EQ(settings.roomName, c.room);
    // Opening a panel on the way may move the banner too, so the last request decides. Other
    // advert calls are passed over, and a row without any request ends with the empty text.
    std::string banner;
    for (const std::string& call : adverts) {
      if (call == "showAd" || call == "hideAd") banner = call;
    }
    EXPECT_EQ(banner, c.banner);
  }
}

// The aspect is width divided by height, so twice as tall as wide is 0.5, and that value itself
// still shows the banner: 0.5 and 0.45 do, 0.5625 and 0.75 do not. It is the reason why the
// matches in the table above expect the banner to be hidden.
TEST(MenuLaunch, TheMatchBannerShowsOnScreensAtLeastTwiceAsTallAsWide) {
  MenuTestDevice menu;
  Calls adverts;
  menu.extras = [&adverts](engine::Device& d) {
    d.CreateGameObject("AdManager").AddComponent<RecordingAdverts>(adverts);
  };
  ReturningPlayer(menu);
  menu.LoadMenu();
  engine::Camera* camera = menu.Object("Main Camera")->GetComponent<engine::Camera>();
  for (const auto& [aspect, shown] :
       {std::pair{0.5625f, false}, {0.5f, true}, {0.45f, true}, {0.75f, false}}) {
    camera->SetAspect(aspect);
    // Starts as the wrong answer, so a call that did not run would fail here.
    bool can = !shown;
    menu.Run([&] { can = menu.manager().CanShowBannerAdInGame(); });
    EXPECT_EQ(can, shown) << aspect;
  }
  // The private match is launched again, this time at the boundary, and now asks for the banner
  // that it hid in the table.
  camera->SetAspect(0.5f);
  menu.Tap(paths::kPlayWithFriends);
  adverts.clear();
  menu.Tap(paths::kCreateRoom);
  EXPECT_EQ(adverts, Calls{"showAd"});
}

TEST(MenuLaunch, AModeThatIsNotBuiltKeepsThePlayerInTheMenu) {
  // The list names the scenes this device can load besides the menu; offline carrom is missing
  // from it.
  MenuTestDevice menu({"soccergameplay"});
  ReturningPlayer(menu);
  menu.LoadMenu();
  menu.Tap(paths::kCarrom);
  // Time for a change of scene to take place, had one been started in spite of the missing scene.
  menu.device.Advance(0.2);
  EXPECT_EQ(menu.device.activeSceneName(), "menu");
  EXPECT_EQ(menu.loaded, std::vector<std::string>{});
  EXPECT_NE(menu.Log().find("\"CarromOffline\" is not part of this build"), std::string::npos) << menu.Log();
  // The menu goes on working.
  menu.Tap(paths::kPlayOnline);
  menu.Tap(CityPath("Delhi"));
  EXPECT_EQ(menu.loaded, std::vector<std::string>{"soccergameplay"});
}

// ---- The city selection ----

TEST(MenuCitySelection, TheMainScreenComesBackAsItWasBefore) {
  // Runs once from the main panel and once from the new player's, because going back must restore
  // the one that was open and not a fixed one.
  MenuTestDevice menu;
  Calls adverts;
  menu.extras = [&adverts](engine::Device& d) {
    d.CreateGameObject("AdManager").AddComponent<RecordingAdverts>(adverts);
  };
  for (const int32_t showHelp : {0, 1}) {
    SCOPED_TRACE(showHelp);
    ReturningPlayer(menu);
    profile::SetInt(menu.prefs(), profile::SHOW_HELP, showHelp);
    menu.LoadMenu();
    // A picture of the whole screen as a list of paths. Comparing it later catches any object left
    // hidden or left open, also those that the test does not name.
    const std::vector<std::string> before = ShownObjects(menu);
    // Makes sure that the flag has led to the intended panel; otherwise both rounds might test the
    // same one.
    ASSERT_TRUE(Contains(before, std::string(showHelp ? paths::kTutorialPanel : paths::kMainPanel)));

    menu.Tap(showHelp ? paths::kTutorialPlayOnline : paths::kPlayOnline);
    EXPECT_TRUE(menu.Shown(paths::kCitySelection));
    for (const std::string_view hidden :
         {paths::kTitle, paths::kMainPanel, paths::kTutorialPanel, paths::kRewards, paths::kSettings,
          paths::kLeaderboard, paths::kHelp, paths::kShop, paths::kChallenge, paths::kChallengeLabel,
          paths::kAvatar, paths::kLevelView}) {
      EXPECT_FALSE(menu.Shown(hidden)) << hidden;
    }
    EXPECT_TRUE(menu.Shown(paths::kCoinsText)) << "the balance stays in sight while choosing a stake";
    // The mode is already written when the selection opens, before a city is chosen.
    EXPECT_EQ(menu.settings().gameMode, GameMode::MULTIPLAYER);

    // Leaves just what the back button asks for: a single request to show the banner.
    adverts.clear();
    menu.Tap(paths::kCityBack);
    EXPECT_EQ(ShownObjects(menu), before);
    EXPECT_EQ(adverts, Calls{"showAd"});
  }
}

TEST(MenuCitySelection, TheBackKeyShowsTheQuitPanelOverIt) {
  // The back key does not step back to the main screen from here. It lays the quit panel over the
  // selection, and No must give the cities back as they were.
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  menu.Tap(paths::kPlayOnline);
  menu.Sounds();
  menu.PressBack();
  EXPECT_TRUE(menu.Shown(paths::kQuitPanel));
  EXPECT_TRUE(menu.Shown(paths::kCitySelection));
  EXPECT_TRUE(Contains(menu.Sounds(), "click"));
  // Shown but covered: the button is still on the screen, yet a tap would not reach it.
  EXPECT_FALSE(menu.Tappable(CityPath("Dubai"))) << "the quit panel lies over the cities";

  menu.Tap(paths::kQuitNo);
  EXPECT_FALSE(menu.Shown(paths::kQuitPanel));
  EXPECT_TRUE(menu.Tappable(CityPath("Dubai")));
  // Checked after No, so that the request found at the end can come only from Yes.
  EXPECT_FALSE(menu.device.app().QuitRequested());

  menu.PressBack();
  menu.Tap(paths::kQuitYes);
  EXPECT_TRUE(menu.device.app().QuitRequested());
}

// ---- The update gate ----

TEST(MenuUpdate, AnOutdatedVersionShowsTheUpdatePanelFromTheFirstFrameAndKeepsIt) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  // Replaces the label before the controller starts, because the version is judged from its first
  // frame on.
  menu.configure = [](MenuManager& m) { m.versionLabel = "0.8"; };
  // Loads the scene by hand and not through the helper, to see the very first frame of the menu
  // and not a later one.
  menu.device.LoadScene("menu");
  menu.device.Tick(MenuTestDevice::kFrame);  // built at the end of this frame
  menu.device.Tick(MenuTestDevice::kFrame);  // its first frame
  EXPECT_TRUE(menu.Shown(paths::kUpdatePanel));
  EXPECT_EQ(menu.TextOf(paths::kUpdateMessage), paths::kForceUpdateMessage);

  // Closed by any means, it is back on the next frame.
  menu.Object(paths::kUpdatePanel)->SetActive(false);
  menu.device.Tick(MenuTestDevice::kFrame);
  EXPECT_TRUE(menu.Shown(paths::kUpdatePanel));
  menu.device.Advance(2.0);
  EXPECT_TRUE(menu.Shown(paths::kUpdatePanel));
  // The panel also has to keep taps away from the menu beneath it.
  EXPECT_FALSE(menu.Tappable(paths::kPlayOnline));

  menu.Tap(paths::kUpdateButton);
  // Exactly one link, so one tap opens the shop page once.
  ASSERT_EQ(menu.openedLinks.size(), 1u);
  EXPECT_EQ(menu.openedLinks[0].back(), "https://store.brevanta.example/details?id=com.brevanta.game");

  // The build's own version passes; a label that is no number never locks the player out.
  for (const char* label : {"", "0.9", "release-7"}) {
    SCOPED_TRACE(label);
    menu.configure = [label](MenuManager& m) { m.versionLabel = label; };
    menu.LoadMenu();
    menu.device.Advance(0.5);
    EXPECT_FALSE(menu.Shown(paths::kUpdatePanel));
  }
  // The unreadable label is let through but not silently: it leaves a line in the log.
  EXPECT_NE(menu.Log().find("\"release-7\" is not a decimal number"), std::string::npos);
}

// ---- The private match ----

TEST(MenuPrivateMatch, AnEmptyCodeIsIgnoredAndAReceivedCodeIsFilledIn) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  // A mode and a room that joining would overwrite. Finding both unchanged below shows that the
  // empty code stopped the launch before anything was written.
  menu.settings().gameMode = GameMode::OFFLINE_MODE;
  menu.settings().roomName = "1111";
  menu.Tap(paths::kPlayWithFriends);
  menu.Tap(paths::kJoinRoom);
  menu.Sounds();
  menu.Tap(paths::kRoomCodeJoin);
  // A launch would have happened by now, so the open panel and the empty list of loads can be
  // relied on.
  menu.device.Advance(0.2);
  EXPECT_TRUE(Contains(menu.Sounds(), "click"));
  EXPECT_TRUE(menu.Shown(paths::kRoomCodePanel));
  EXPECT_EQ(menu.loaded, std::vector<std::string>{});
  EXPECT_EQ(menu.settings().gameMode, GameMode::OFFLINE_MODE);
  EXPECT_EQ(menu.settings().roomName, "1111");

  // Letters never reach the code: the field takes the four digits of a room code only.
  menu.Type(paths::kRoomCodeField, "ab12345");
  // From "ab12345" the letters are dropped, leaving 12345, and the limit of four cuts that to
  // 1234.
  EXPECT_EQ(menu.TextOf(paths::kRoomCodeField), "1234");
  menu.Tap(paths::kRoomCodeClose);
  menu.Tap(paths::kPrivateMatchClose);
  EXPECT_FALSE(menu.Shown(paths::kPrivateMatchPanel));

  // An invitation carrying a code opens both panels with it filled in.
  menu.Run([&] { menu.manager().OpenGameRoom("0427"); });
  EXPECT_TRUE(menu.Shown(paths::kPrivateMatchPanel));
  EXPECT_TRUE(menu.Shown(paths::kRoomCodePanel));
  // The code is handled as text all the way, so the leading zero survives both here and in the
  // settings below.
  EXPECT_EQ(menu.TextOf(paths::kRoomCodeField), "0427");
  // No typing is needed: Join takes the code that the invitation filled in.
  menu.Tap(paths::kRoomCodeJoin);
  EXPECT_EQ(menu.loaded, std::vector<std::string>{"soccergameplay"});
  EXPECT_EQ(menu.settings().gameMode, GameMode::JOIN_ROOM);
  EXPECT_EQ(menu.settings().roomName, "0427");
}

// ---- Dialogs ----

TEST(MenuDialogs, APendingLevelUpIsAnnouncedOnceAndItsBonusCollected) {
  // The bonus is worked out from the balances: 4500 before collecting and 5500 after, so 1000 for
  // this level. The marker in the profile is what announces the dialog, not the level itself.
  MenuTestDevice menu;
  ReturningPlayer(menu, 4500);
  profile::SetInt(menu.prefs(), profile::XP, 450);  // level 3
  profile::SetInt(menu.prefs(), profile::LEVEL_UP, 1);
  menu.LoadMenu();
  menu.device.Advance(1.1);  // the progression's first recomputation
  EXPECT_TRUE(menu.Shown(paths::kLevelUpPanel));
  // The dialog and the level badge on the main screen have to agree on the number.
  EXPECT_EQ(menu.TextOf(paths::kLevelUpLevel), "3");
  EXPECT_EQ(menu.TextOf(paths::kLevelNumberText), "3");
  EXPECT_TRUE(Contains(menu.Sounds(), "win"));
  // The marker is cleared as the dialog appears, before the bonus is collected. That is what keeps
  // a second announcement away.
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::LEVEL_UP), 0);

  // Asked again in the same scene: the marker is cleared, nothing happens.
  menu.Run([&] { menu.manager().CanShowLevelUp(); });
  // The earlier look has emptied the list, so a win sound found now would be a new one.
  EXPECT_FALSE(Contains(menu.Sounds(), "win"));

  menu.Tap(paths::kLevelUpCollect);
  EXPECT_FALSE(menu.Shown(paths::kLevelUpPanel));
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 5500);
  EXPECT_EQ(menu.TextOf(paths::kCoinsText), "5500");
  // Kept in a variable because reading empties the list; a second call for the second check would
  // find nothing and pass without testing anything.
  const auto sounds = menu.Sounds();
  EXPECT_TRUE(Contains(sounds, "coin_collect"));
  // Collecting has its own sound in place of the usual click.
  EXPECT_FALSE(Contains(sounds, "click"));

  // Back in the menu later, the level-up is not announced or paid again.
  menu.LoadMenu();
  menu.device.Advance(1.1);
  EXPECT_FALSE(menu.Shown(paths::kLevelUpPanel));
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::COINS), 5500);
}

TEST(MenuSettings, SwitchesFlipTheirKeysAndIconsAndTheMainScreenComesBack) {
  MenuTestDevice menu;
  Calls adverts;
  menu.extras = [&adverts](engine::Device& d) {
    d.CreateGameObject("AdManager").AddComponent<RecordingAdverts>(adverts);
  };
  // The scene's own choice for custom messages is set against the stored value, so it shows which
  // of the two the icon follows.
  menu.configure = [](MenuManager& m) { m.showCustomMessages = true; };
  ReturningPlayer(menu);
  menu.LoadMenu();
  // Past the half second after which the background music starts.
  menu.device.Advance(0.6);  // the music is playing
  const std::vector<std::string> before = ShownObjects(menu);
  MenuManager& m = menu.manager();
  // The player is found through the current device, so the question has to be asked inside a
  // scope.
  auto music = [&] {
    bool playing = false;
    menu.Run([&] { playing = core::AudioManager::getInstance()->IsPlaying("background"); });
    return playing;
  };
  ASSERT_TRUE(music());

  adverts.clear();
  menu.Tap(paths::kSettings);
  EXPECT_TRUE(menu.Shown(paths::kSettingsPanel));
  EXPECT_FALSE(menu.Shown(paths::kPlayerPanel));
  EXPECT_FALSE(menu.Shown(paths::kMainPanel));
  // The banner is hidden exactly once on opening; the closing at the end asks for it once.
  EXPECT_EQ(adverts, Calls{"hideAd"});
  // Never touched: the custom-message icon shows the scene's choice, not the stored 0.
  EXPECT_TRUE(m.messageToggle->sprite == m.enabledAudio);
  menu.Sounds();

  menu.Tap(paths::kSoundSwitch);
  // The new value already applies to the tap that set it: switching off is silent, and switching
  // on is heard as a click. The sound therefore has to come after the key is written.
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::AUDIO), 0);
  EXPECT_TRUE(m.audioToggle->sprite == m.diabledAudio);
  EXPECT_TRUE(menu.Sounds().empty()) << "switching sound off makes no sound";
  EXPECT_TRUE(music()) << "music already playing goes on";
  menu.Tap(paths::kSoundSwitch);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::AUDIO), 1);
  EXPECT_TRUE(m.audioToggle->sprite == m.enabledAudio);
  EXPECT_EQ(menu.Sounds(), Calls{"click"});

  // Acts at once on what is playing: off stops the music and on starts it again, without waiting
  // for the next start of the menu.
  menu.Tap(paths::kMusicSwitch);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::MUSIC), 0);
  EXPECT_FALSE(music());
  menu.Tap(paths::kMusicSwitch);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::MUSIC), 1);
  EXPECT_TRUE(music());
  // Covers both taps on the music switch, as the list was last emptied before them.
  EXPECT_FALSE(Contains(menu.Sounds(), "click"));

  menu.Tap(paths::kVibrationSwitch);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::VIBRATE), 0);
  EXPECT_TRUE(m.vibrationToggle->sprite == m.diabledAudio);

  menu.Tap(paths::kChatSwitch);
  // The icon showed on while the stored value was 0. The tap works from the stored value and turns
  // it into 1, so the icon does not change, but from now on it agrees with the key.
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::ENABLED_CUSTOM_MESSAGE), 1);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::SHOW_CUSTOM_MESSAGE), 1) << "the stored 0 is switched on";
  EXPECT_TRUE(m.messageToggle->sprite == m.enabledAudio);

  adverts.clear();
  menu.Tap(paths::kSettingsClose);
  EXPECT_FALSE(menu.Shown(paths::kSettingsPanel));
  // The whole screen is compared, so a part that opening the settings hid and closing them forgot
  // would be found.
  EXPECT_EQ(ShownObjects(menu), before);
  EXPECT_EQ(adverts, Calls{"showAd"});
}

TEST(MenuSettings, SoundOffSilencesEveryControlAtOnceAndTheMusicSwitchToo) {
  // Walks through the switches, the shop and the invitation with sound off and looks at the sounds
  // once at the end, so a single control that ignores the setting makes the test fail.
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  menu.device.Advance(0.6);  // the music is playing
  auto music = [&] {
    bool playing = false;
    menu.Run([&] { playing = core::AudioManager::getInstance()->IsPlaying("background"); });
    return playing;
  };
  menu.Tap(paths::kSettings);
  menu.Tap(paths::kSoundSwitch);
  // The music was still playing after sound went off, as that switch leaves it alone. This tap
  // stops it, so the next one tries to start it while sound is off.
  menu.Tap(paths::kMusicSwitch);
  EXPECT_FALSE(music());
  // From here on the list must stay empty. It is not looked at again until the invitation is
  // closed.
  menu.Sounds();

  // Music switched on while sound is off: the key and the icon change, nothing is heard.
  menu.Tap(paths::kMusicSwitch);
  EXPECT_EQ(profile::GetInt(menu.prefs(), profile::MUSIC), 1);
  EXPECT_TRUE(menu.manager().musicToggle->sprite == menu.manager().enabledAudio);
  EXPECT_FALSE(music());
  menu.Tap(paths::kVibrationSwitch);
  menu.Tap(paths::kChatSwitch);
  // The settings have to be closed first, since the shop and invitation buttons belong to the main
  // screen.
  menu.Tap(paths::kSettingsClose);
  menu.Tap(paths::kShop);
  menu.Tap(scenes::store_panel::kClose);
  menu.Tap(paths::kInvite);
  menu.Tap(paths::kInviteClose);
  EXPECT_TRUE(menu.Sounds().empty());

  // A new start of the menu plays no music either: the sound player refuses every sound.
  menu.LoadMenu();
  // Twice the time after which the music would start.
  menu.device.Advance(1.0);
  EXPECT_FALSE(music());
  EXPECT_TRUE(menu.Sounds().empty());
}

// ---- The parts beside the menu ----

TEST(MenuNeighbours, ButtonsHandOverToThePartsBesideTheMenu) {
  // All three recorders write into one list, so the order of calls across different parts can be
  // checked as well as the calls themselves.
  MenuTestDevice menu;
  Calls calls;
  menu.extras = [&calls](engine::Device& d) {
    d.CreateGameObject("AdManager").AddComponent<RecordingAdverts>(calls);
    // In place of the screen's own leaderboard, which the menu would find first.
    d.DestroyImmediate(*d.Find(paths::kRoot)->GetComponent<scenes::LeaderboardPanelLink>());
    d.CreateGameObject("Leaderboard").AddComponent<RecordingLeaderboard>(calls);
    d.CreateGameObject("FacebookLogin").AddComponent<RecordingSocial>(calls);
  };
  ReturningPlayer(menu);
  menu.LoadMenu();
  // Drops what the start of the menu has asked of the parts, such as its banner requests.
  calls.clear();

  menu.Tap(paths::kLeaderboard);
  // The data is requested before the banner is hidden, and both happen on the one tap.
  EXPECT_EQ(calls, (Calls{"LoadData", "hideAd"}));
  EXPECT_TRUE(menu.Shown(paths::kLeaderboardPanel));
  menu.Sounds();
  menu.Tap(paths::kAllTimeTab);
  menu.Tap(paths::kMonthTab);
  menu.Tap(paths::kWeekTab);
  // Has no button in this test, so the controller is called directly.
  menu.Run([&] { menu.manager().ClearLeadeboard(); });
  EXPECT_TRUE(menu.Sounds().empty()) << "the tabs leave the sounds to the leaderboard";
  menu.Tap(paths::kLeaderboardClose);
  EXPECT_FALSE(menu.Shown(paths::kLeaderboardPanel));
  // The list was not cleared after opening, so it holds the full visit in order, from the load to
  // the banner coming back.
  EXPECT_EQ(calls, (Calls{"LoadData", "hideAd", "GetAllTimeLeaderBoard", "GetTodaysLeaderBoard",
                          "GetWeeklyLeaderBoard", "Clear", "showAd"}));

  // The shop button opens the store the menu carries.
  calls.clear();
  menu.Tap(paths::kShop);
  EXPECT_TRUE(menu.Shown(scenes::store_panel::kPanel));
  menu.Tap(scenes::store_panel::kClose);
  EXPECT_FALSE(menu.Shown(scenes::store_panel::kPanel));
  menu.Tap(paths::kInvite);
  EXPECT_EQ(menu.TextOf(std::string(paths::kInvitePanel) + "/Card/Invite/XP"), "30 XP");
  menu.Tap(paths::kInviteFriends);
  menu.Tap(paths::kShareGame);
  menu.Tap(paths::kInviteClose);
  // The list was cleared before the shop was opened, so this also shows that neither the shop nor
  // the opening and closing of the invitation asks anything of the recorders.
  EXPECT_EQ(calls, (Calls{"Challenge", "ShareFacebook"}));

  // The coin offer: the advert manager's amount, the progression's XP, then the video and its outcome.
  calls.clear();
  menu.Tap(paths::kFreeCoins);
  EXPECT_EQ(menu.TextOf(paths::kWatchAdMessage), "Watch a video to get 200 coins.");
  EXPECT_EQ(menu.TextOf(paths::kWatchAdXp), "20 XP");
  menu.Tap(paths::kWatchVideo);
  // Exact, so nothing else was requested along the way; the questions about availability and
  // amount leave no record.
  EXPECT_EQ(calls, Calls{"showRewardedVideo"});
  // The advert manager credits the coins, then reports.
  profile::SetInt(menu.prefs(), profile::COINS, 5200);
  menu.Run([&] { menu.manager().showCoinRewardPanel(200, 20); });
  // The offer was still open while the video ran; the report closes it and puts the result in its
  // place.
  EXPECT_FALSE(menu.Shown(paths::kWatchAdPanel));
  EXPECT_TRUE(menu.Shown(paths::kRewardPanel));
  EXPECT_EQ(menu.TextOf(paths::kRewardMessage), "You have received 200 coins.");
  EXPECT_EQ(menu.TextOf(paths::kCoinsText), "5200");
  EXPECT_TRUE(Contains(menu.Sounds(), "coin_collect"));
  menu.Tap(paths::kRewardOk);
  EXPECT_FALSE(menu.Shown(paths::kRewardPanel));

  menu.Run([&] { menu.manager().showRewardedReTryPanel(); });
  menu.Tap(paths::kVideoRetry);
  EXPECT_FALSE(menu.Shown(paths::kVideoRetryPanel));
  // Just the last entry is compared, because the list still holds the video request from before.
  EXPECT_EQ(calls.back(), "RetryRewardedVideo");
  menu.Run([&] { menu.manager().showRewardedNotAvailable(); });
  menu.Tap(paths::kNoVideoOk);
  EXPECT_FALSE(menu.Shown(paths::kNoVideoPanel));
}

// No recorders are added here. The buttons must still open and close their panels, and a request
// to a part that is absent must end with the click and nothing more.
TEST(MenuNeighbours, WithoutThemTheButtonsOnlyClick) {
  MenuTestDevice menu;
  ReturningPlayer(menu);
  menu.LoadMenu();
  const std::vector<std::string> before = ShownObjects(menu);

  menu.Tap(paths::kLeaderboard);
  EXPECT_TRUE(menu.Shown(paths::kLeaderboardPanel));
  menu.Tap(paths::kWeekTab);
  menu.Tap(paths::kLeaderboardClose);
  menu.Tap(paths::kInvite);
  // Leaves exactly the two buttons below to be counted.
  menu.Sounds();
  menu.Tap(paths::kInviteFriends);
  menu.Tap(paths::kShareGame);
  EXPECT_EQ(menu.Sounds(), (Calls{"click", "click"}));
  menu.Tap(paths::kInviteClose);
  menu.Tap(paths::kFreeCoins);
  EXPECT_EQ(menu.TextOf(paths::kWatchAdMessage), "Watch a short video to get free coins.")
      << "the scene's text stays without an advert manager";
  menu.Tap(paths::kWatchVideo);
  // With nobody to start a video the offer stays open, and the player closes it by hand.
  EXPECT_TRUE(menu.Shown(paths::kWatchAdPanel));
  menu.Tap(paths::kWatchAdClose);
  // After every panel was opened and closed, the screen must be the one the test began with.
  EXPECT_EQ(ShownObjects(menu), before);
  EXPECT_EQ(menu.device.activeSceneName(), "menu");
}

}  // namespace
}  // namespace menu::testing
