// The menu's leaderboard panel as a player uses it: taps on the menu's controls, the real menu scene,
// the game's own cloud client against a brevanta-cloud on a loopback port, on a local clock the test
// moves.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "../server/cloud_test_client.h"
#include "core/leader_board_manager.h"
#include "core/profile_keys.h"
#include "menu/menu_manager.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/menu_screen.h"
#include "social/social_login.h"
#include "social/zq_leaderboard_local_player.h"
#include "social/zq_leaderboards.h"
#include "support/game_device.h"

namespace {

using namespace std::chrono;
namespace panel = scenes::leaderboard_panel;
namespace menu_paths = scenes::menu_screen;
using Rows = std::vector<std::string>;

constexpr double kFrame = 1.0 / 60;

std::int64_t Utc(int y, unsigned m, unsigned d, int hh = 12) {
  return seconds((sys_days{year{y} / month{m} / day{d}} + hours{hh}).time_since_epoch()).count();
}

// Thursday 17 December 2026: ISO week 51 (from Monday the 14th) lies inside December.
const std::int64_t kToday = Utc(2026, 12, 17);
const std::int64_t kLastWeek = Utc(2026, 12, 9);

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "leaderboard";
}

// The backend with three ranked players: Cleo leads all time, Bo's gains fell in last week, Ada's in
// this one.
class Backend {
 public:
  Backend()
      : dir_("brevanta-leaderboard"), service_(dir_.path() / "data", kLastWeek), client_(service_.port()) {
    ada = client_.NewPlayer("Ada");
    bo = client_.NewPlayer("Bo");
    cleo = client_.NewPlayer("Cleo");
    Save(cleo, 5000, -1);  // an old total, no gain in any period
    Save(bo, 900, -1);
    Save(ada, 250, -1);
    for (int i = 0; i < 3; ++i) Save(bo, 950 + 50 * i, 50);  // last week: Bo +150
    Save(ada, 270, 20);                                      // last week: Ada +20
    service_.clock().Set(kToday);
    // Identity tokens last an hour: a week later the players sign in afresh.
    ada = client_.NewPlayer("Ada");
    cleo = client_.NewPlayer("Cleo");
    Save(ada, 320, 50);  // this week: Ada +100
    Save(ada, 370, 50);
    Save(cleo, 5025, 25);  // this week: Cleo +25
  }
  int port() const { return service_.port(); }
  cloud::test::CloudClient& client() { return client_; }

  cloud::test::Player ada, bo, cleo;

 private:
  void Save(const cloud::test::Player& player, int score, int delta) {
    ASSERT_EQ(client_.Save(player, score, delta).status, 200);
  }
  cloud::test::TempDir dir_;
  cloud::test::CloudInProcess service_;
  cloud::test::CloudClient client_;
};

class Phone {
 public:
  explicit Phone(int cloudPort)
      : clock(
            std::make_shared<engine::ManualLocalClock>(*engine::TicksFromCivil({2026, 12, 17, 12, 0, 0, 0}))),
        logSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log)),
        device(Options()) {
    support::SetUpGame(device);
    core::profile::SetString(device.prefs(), core::profile::CLOUD_SERVER,
                             "127.0.0.1:" + std::to_string(cloudPort));
    core::profile::SetReturningPlayer(device.prefs(), "Dee");
    core::profile::SetInt(device.prefs(), core::profile::SHOW_HELP, 0);
  }

  void LoadMenu() {
    device.LoadScene("menu");
    device.Tick(kFrame);
    device.Tick(kFrame);
    Sounds();
  }

  engine::GameObject* Object(std::string_view path) const { return device.FindIncludingInactive(path); }
  bool Shown(std::string_view path) const {
    engine::GameObject* object = Object(path);
    return object && object->activeInHierarchy();
  }
  std::string TextOf(std::string_view path) const {
    engine::GameObject* object = Object(path);
    return object ? engine::ShownText(*object).value_or("") : "";
  }
  void Tap(std::string_view path) { support::Tap(device, path); }
  // Runs frames until `done` holds, or a minute of wall clock has passed (a guard against a hang only).
  bool Until(const std::function<bool()>& done) {
    return support::WaitUntil(device, done, support::WallTime(60));
  }
  bool Idle() {
    return Until([this] { return web().pending() == 0; });
  }
  engine::web::WebClient& web() { return engine::web::WebClient::Ensure(device); }

  // The rows under the list's content, as "rank:name:points".
  Rows ListedRows() const {
    Rows rows;
    engine::GameObject* content = Object(panel::kContent);
    if (!content) return rows;
    for (std::size_t i = 0; i < content->transform().childCount(); ++i) {
      engine::GameObject& row = content->transform().GetChild(i)->gameObject();
      if (!row.IsAlive()) continue;
      const auto text = [&row](std::string_view name) {
        engine::Transform* child = row.transform().Find(name);
        return child ? engine::ShownText(child->gameObject()).value_or("") : "";
      };
      rows.push_back(text("Rank") + ":" + text("Name") + ":" + text("Points"));
    }
    return rows;
  }
  float ContentHeight() const {
    return Object(panel::kContent)->GetComponent<engine::RectTransform>()->sizeDelta().y;
  }
  // Opens the panel and waits for the rows.
  void OpenLeaderboard() {
    Tap(menu_paths::kLeaderboard);
    Idle();
  }
  void LogIn(const cloud::test::Player& player) {
    std::optional<social::SocialLoginOutcome> outcome;
    {
      engine::DeviceScope scope(device);
      social::LogIn(device, player.name, "secret",
                    [&outcome](const social::SocialLoginOutcome& o) { outcome = o; });
    }
    ASSERT_TRUE(Until([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error;
  }
  // The cloud copy's download that follows a login.
  void DownloadRecord() {
    std::optional<bool> downloaded;
    {
      engine::DeviceScope scope(device);
      social::ZQModel::ZQLeaderboards::Shared().FetchPlayerData([&downloaded](bool ok) { downloaded = ok; });
    }
    ASSERT_TRUE(Until([&] { return downloaded.has_value(); }));
    ASSERT_TRUE(*downloaded);
  }
  std::vector<std::string> Sounds() { return device.GetSubsystem<engine::Audio>()->TakeStartedSounds(); }
  std::string FetchDate(int period) {
    return device.prefs().GetString(core::profile::LeaderboardFetchDateKey(period));
  }
  void Screenshot(const std::string& name) {
    std::filesystem::create_directories(PictureDir());
    EXPECT_FALSE(device.GetSubsystem<engine::Renderer>()->Screenshot(PictureDir() / name));
  }

  std::shared_ptr<engine::ManualLocalClock> clock;
  std::ostringstream log;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> logSink;
  engine::Device device;

 private:
  engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.name = "leaderboard-test";
    options.screen.width = 450;
    options.screen.height = 800;
    options.logger = engine::Logger::CreateWithSink("leaderboard-test", logSink, engine::LogLevel::info);
    options.app = engine::App::Create(options.logger, clock);
    return options;
  }
};

TEST(LeaderboardScreen, ALoggedOutPlayerReusesAListForFiveMinutesAndSeesWeekMonthAndAllTimeApart) {
  Backend backend;
  Phone phone(backend.port());
  phone.LoadMenu();
  phone.OpenLeaderboard();
  ASSERT_TRUE(phone.Shown(panel::kPanel));
  // The week opens first: this week's gains only.
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Ada:100", "2:Cleo:25"}));
  EXPECT_FALSE(phone.Shown(panel::kLoader));
  EXPECT_TRUE(phone.Shown(panel::kLoginPrompt));
  EXPECT_FALSE(phone.Shown(panel::kPlayerItem));

  phone.Tap(panel::kMonthTab);
  phone.Idle();
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Bo:150", "2:Ada:120", "3:Cleo:25"}));
  EXPECT_FLOAT_EQ(phone.ContentHeight(), 644.0f);
  phone.Tap(panel::kAllTimeTab);
  phone.Idle();
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Cleo:5025", "2:Bo:1050", "3:Ada:370"}));
  const std::string weekFetched = phone.FetchDate(2);
  ASSERT_FALSE(weekFetched.empty());
  EXPECT_EQ(weekFetched[0], '-') << "the local-time form of the date";

  // Four minutes later the week comes back from memory: no request, at once.
  phone.clock->AdvanceSeconds(240);
  phone.Sounds();
  phone.Tap(panel::kWeekTab);
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Ada:100", "2:Cleo:25"}));
  EXPECT_EQ(phone.Sounds(), (std::vector<std::string>{"click"}));
  // Only the rows' picture requests may be on their way; a listing sent would move the fetch date.
  ASSERT_TRUE(phone.Idle());
  EXPECT_EQ(phone.FetchDate(2), weekFetched);

  // The selected tab again: nothing is sent, nothing sounds, the rows stay.
  phone.Tap(panel::kWeekTab);
  EXPECT_TRUE(phone.Sounds().empty());
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Ada:100", "2:Cleo:25"}));
  ASSERT_TRUE(phone.Idle());
  EXPECT_EQ(phone.FetchDate(2), weekFetched);

  // Exactly five minutes after the download the list is still fresh; a moment later it is not.
  phone.clock->AdvanceSeconds(60);
  phone.Tap(panel::kAllTimeTab);
  phone.Idle();
  phone.Tap(panel::kWeekTab);
  ASSERT_TRUE(phone.Idle());
  EXPECT_EQ(phone.FetchDate(2), weekFetched);
  phone.clock->Advance(1);
  phone.Tap(panel::kAllTimeTab);
  // The all-time list is stale too: wait until its new rows are shown and nothing is on its way, so the
  // week's request below is the only one.
  ASSERT_TRUE(phone.Until([&] {
    return phone.web().pending() == 0 && phone.ListedRows() == Rows{"1:Cleo:5025", "2:Bo:1050", "3:Ada:370"};
  }));
  phone.Tap(panel::kWeekTab);
  // A new request is on its way; on a busy machine its answer (and the rows' picture requests) may already
  // be in after the tap's own frames, so the loader is looked for only while the old date stands.
  if (phone.FetchDate(2) == weekFetched) {
    EXPECT_TRUE(phone.Shown(panel::kLoader)) << "a new request is on its way";
  }
  ASSERT_TRUE(phone.Idle());
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Ada:100", "2:Cleo:25"}));
  EXPECT_NE(phone.FetchDate(2), weekFetched);
}

TEST(LeaderboardScreen, ALoggedInPlayerSeesTheirOwnRowApartAndAlwaysDownloads) {
  Backend backend;
  Phone phone(backend.port());
  phone.LoadMenu();
  phone.LogIn(backend.ada);
  phone.DownloadRecord();
  phone.OpenLeaderboard();
  EXPECT_TRUE(phone.Shown(panel::kPlayerItem));
  EXPECT_FALSE(phone.Shown(panel::kLoginPrompt));
  // Ada leads the week: her figures are in the own row, not in the list, which still counts her row.
  EXPECT_EQ(phone.ListedRows(), (Rows{"2:Cleo:25"}));
  EXPECT_FLOAT_EQ(phone.ContentHeight(), 436.0f);
  EXPECT_EQ(phone.TextOf(panel::kPlayerRank), "1");
  EXPECT_EQ(phone.TextOf(panel::kPlayerPoints), "370") << "the record's XP";
  EXPECT_EQ(phone.TextOf(panel::kPlayerName), "Ada") << "the name the cloud copy wrote into the profile";

  // Back and forth within a minute: every tab downloads anew.
  const std::string weekFetched = phone.FetchDate(2);
  phone.clock->AdvanceSeconds(30);
  phone.Tap(panel::kAllTimeTab);
  phone.Idle();
  EXPECT_EQ(phone.TextOf(panel::kPlayerRank), "3");
  phone.Tap(panel::kWeekTab);
  // On a busy machine the answer can be in within the tap's own frames; until it is, the loader shows.
  if (phone.FetchDate(2) == weekFetched) {
    EXPECT_GE(phone.web().pending(), 1u);
    EXPECT_TRUE(phone.Shown(panel::kLoader));
  }
  ASSERT_TRUE(phone.Idle());
  EXPECT_NE(phone.FetchDate(2), weekFetched);
  EXPECT_EQ(phone.ListedRows(), (Rows{"2:Cleo:25"}));

  // The other players' pictures come from the social network's graph.
  engine::GameObject& row = phone.Object(panel::kContent)->transform().GetChild(0)->gameObject();
  engine::Image* picture =
      row.transform().Find("Avatar/Frame/Picture")->gameObject().GetComponent<engine::Image>();
  ASSERT_TRUE(
      phone.Until([&] { return picture->sprite.texture && picture->sprite.texture->width() == 100; }));
  // The square photo is cut to its round frame: clear in the corners, whole in the middle.
  EXPECT_EQ(picture->sprite.texture->GetPixel32(0, 0).a, 0);
  EXPECT_EQ(picture->sprite.texture->GetPixel32(99, 99).a, 0);
  EXPECT_EQ(picture->sprite.texture->GetPixel32(50, 50).a, 255);
  phone.Screenshot("leaderboard-logged-in.png");

  // After a logout the next opening is a logged-out player's: no own row, the login prompt instead.
  phone.Tap(menu_paths::kLeaderboardClose);
  {
    engine::DeviceScope scope(phone.device);
    social::LogOut(phone.device);
  }
  phone.OpenLeaderboard();
  EXPECT_FALSE(phone.Shown(panel::kPlayerItem));
  EXPECT_TRUE(phone.Shown(panel::kLoginPrompt));
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Ada:100", "2:Cleo:25"}));
}

TEST(LeaderboardScreen, EveryListingOpensAtItsFirstRowWhereverTheLastWasScrolled) {
  Backend backend;
  for (int i = 1; i <= 8; ++i) {
    const cloud::test::Player player = backend.client().NewPlayer("Player" + std::to_string(i));
    ASSERT_EQ(backend.client().Save(player, 100 * i, -1).status, 200);
  }
  Phone phone(backend.port());
  phone.LoadMenu();
  phone.OpenLeaderboard();
  phone.Tap(panel::kAllTimeTab);
  ASSERT_TRUE(phone.Idle());
  ASSERT_EQ(phone.ListedRows().size(), 11u);
  engine::RectTransform* content = phone.Object(panel::kContent)->GetComponent<engine::RectTransform>();
  const engine::Rect list = phone.Object(panel::kList)->GetComponent<engine::RectTransform>()->screenRect();
  const glm::vec2 middle{list.x + list.width / 2, list.y + list.height / 2};
  // A finger pushes the rows up, towards the end of the list, and lets go.
  support::Drag(phone.device, middle - glm::vec2{0, list.height / 4}, middle + glm::vec2{0, list.height / 4},
                12);
  for (int i = 0; i < 30; ++i) phone.device.Tick(kFrame);
  ASSERT_GT(content->anchoredPosition().y, 100.0f) << "the drag scrolled the list";

  for (std::string_view tab : {panel::kMonthTab, panel::kAllTimeTab}) {
    SCOPED_TRACE(tab);
    phone.Tap(tab);
    ASSERT_TRUE(phone.Idle());
    for (int i = 0; i < 30; ++i) phone.device.Tick(kFrame);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.0f);
  }
}

TEST(LeaderboardScreen, APlayerTheBackendDoesNotRankGetsARankFrom110To199) {
  Backend backend;
  const cloud::test::Player dee = backend.client().NewPlayer("Dee");
  Phone phone(backend.port());
  core::profile::SetInt(phone.device.prefs(), core::profile::AVATAR, 3);
  phone.LoadMenu();
  phone.LogIn(dee);
  phone.DownloadRecord();  // a first login: an empty record, ranked nowhere
  phone.OpenLeaderboard();
  for (std::string_view tab : {panel::kMonthTab, panel::kAllTimeTab, panel::kWeekTab}) {
    phone.Tap(tab);
    phone.Idle();
    const int rank = std::stoi(phone.TextOf(panel::kPlayerRank));
    EXPECT_GE(rank, 110) << tab;
    EXPECT_LE(rank, 199) << tab;
  }
  // The own row shows the built-in avatar the player chose.
  engine::Image* own = phone.Object(panel::kPlayerPicture)->GetComponent<engine::Image>();
  core::LeaderBoardManager* manager = core::LeaderBoardManager::instance.GetFor(phone.device);
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(own->sprite == manager->avatars[3]);
}

TEST(LeaderboardScreen, AFailedListingKeepsTheLoaderAndLogsTheWarning) {
  int closedPort = 0;
  {
    Backend gone;
    closedPort = gone.port();
  }
  Phone phone(closedPort);
  phone.LoadMenu();
  phone.OpenLeaderboard();
  EXPECT_TRUE(phone.Shown(panel::kLoader));
  EXPECT_TRUE(phone.ListedRows().empty());
  EXPECT_NE(phone.log.str().find("Failed to fetch playerd from weekly leaderboards. Error: "),
            std::string::npos)
      << phone.log.str();
  EXPECT_TRUE(phone.FetchDate(2).empty()) << "no download, no fetch date";
}

TEST(LeaderboardScreen, ANewMenuHandsItsPanelToTheSurvivorWhichReloadsOnce) {
  Backend backend;
  Phone phone(backend.port());
  phone.LoadMenu();
  phone.OpenLeaderboard();
  ASSERT_EQ(phone.ListedRows().size(), 2u);
  phone.Tap(panel::kMonthTab);
  phone.Idle();
  phone.Tap(menu_paths::kLeaderboardClose);
  // Opened again in the same menu: the month's rows stay, nothing is asked.
  phone.Tap(menu_paths::kLeaderboard);
  EXPECT_EQ(phone.web().pending(), 0u);
  EXPECT_EQ(phone.ListedRows().size(), 3u);

  phone.LoadMenu();  // back from a match
  phone.Tap(menu_paths::kLeaderboard);
  phone.Idle();
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Ada:100", "2:Cleo:25"}))
      << "the week again, into the new scene's list";
  EXPECT_FALSE(phone.Shown(panel::kLoader));
}

TEST(LeaderboardScreen, AListingThatArrivesAfterAnotherTabWasChosenIsNotShownUnderIt) {
  Backend backend;
  Phone phone(backend.port());
  phone.LoadMenu();
  phone.LogIn(backend.bo);
  phone.OpenLeaderboard();
  // Two tabs chosen in one frame (the buttons' own handlers), so both downloads are under way when the
  // first answer is delivered; whichever comes first, only the week's rows are shown.
  {
    engine::DeviceScope scope(phone.device);
    auto* menu = phone.Object(menu_paths::kManager)->GetComponent<menu::MenuManager>();
    menu->OnClickAllTimeLeaderBoard();
    menu->OnClickWeeksLeaderBoard();
  }
  EXPECT_EQ(phone.web().pending(), 2u);
  phone.Idle();
  EXPECT_EQ(phone.ListedRows(), (Rows{"1:Ada:100", "2:Cleo:25"}));
  EXPECT_FALSE(phone.Shown(panel::kLoader));
}

TEST(LeaderboardScreen, ARankIsStoredOnlyIntoTheRecordOfTheAccountThatAsked) {
  Backend backend;
  Phone phone(backend.port());
  phone.LoadMenu();
  phone.LogIn(backend.ada);
  phone.DownloadRecord();
  using social::ZQModel::ZQLeaderboards;
  engine::DeviceScope scope(phone.device);
  ZQLeaderboards& boards = ZQLeaderboards::Shared();
  bool listed = false;
  boards.FetchPlayers(ZQLeaderboards::Timestamp::AllTime, [&listed](const auto&) { listed = true; });
  ASSERT_TRUE(phone.Until([&] { return listed; }));
  EXPECT_EQ(boards.LocalPlayer()->GetRank(ZQLeaderboards::Timestamp::AllTime), 3);

  // Another account's record arrives while Ada's listing is on its way.
  listed = false;
  boards.FetchPlayers(ZQLeaderboards::Timestamp::Weekly, [&listed](const auto&) { listed = true; });
  auto other = std::make_shared<social::ZQModel::ZQLeaderboardLocalPlayer>();
  other->id = backend.bo.userId;
  boards.localPlayer = other;
  ASSERT_TRUE(phone.Until([&] { return listed; }));
  EXPECT_EQ(other->GetRank(ZQLeaderboards::Timestamp::Weekly), 0) << "Ada's rank 1 is not Bo's";
}

}  // namespace
