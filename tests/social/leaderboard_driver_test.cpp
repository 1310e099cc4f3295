// The leaderboard as QA drives it: the real `brevanta --headless --driver` against a running
// brevanta-cloud filled by its seed command, a player logged in through the driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../server/cloud_test_client.h"
#include "support/program.h"

namespace {

using nlohmann::json;
using namespace std::chrono;

// A variable that is set but empty counts as unset, since the first character is tested too; the
// pictures then go below the test temp directory.
std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "leaderboard";
}

// The row clones share this one path, so a text query by path addresses a single row, expected to
// be rank 1, while the count goes through the whole object list.
constexpr std::string_view kRowName = "Menu/Leaderboard Panel/Card/List/Content/Leaderboard Row(Clone)";

TEST(LeaderboardDriver, ALoggedInPlayerOpensTheLeaderboardAndReadsTheSeededRows) {
  cloud::test::TempDir dir("brevanta-leaderboard-driver");
  const std::filesystem::path data = dir.path() / "data";
  ASSERT_EQ(
      support::Run({support::CloudProgramPath(), "seed", "--data", data.string(), "--players", "150"}).status,
      0);
  cloud::test::CloudProcess service(data);
  ASSERT_TRUE(service.started()) << service.startLog();

  support::DriverProgram driver({"--headless", "--profile", ":memory:"});
  const auto ok = [&driver](const json& command) {
    const json reply = driver.Send(command);
    EXPECT_EQ(reply.value("ok", false), true) << command << " -> " << reply;
    return reply;
  };
  ok({{"cmd", "prefs.set"},
      {"key", "cloud_server"},
      {"text", "127.0.0.1:" + std::to_string(service.port())}});
  ok({{"cmd", "prefs.set"}, {"key", "name"}, {"text", "Viewer"}});
  ok({{"cmd", "prefs.set"}, {"key", "existing_player_v1.5"}, {"int", 0}});
  ok({{"cmd", "prefs.set"}, {"key", "show_help"}, {"int", 0}});
  ok({{"cmd", "load"}, {"scene", "menu"}});
  ok({{"cmd", "social.login"}, {"name", "Viewer"}, {"password", "pw"}});
  ok({{"cmd", "click"}, {"path", "Menu/Leaderboard"}});
  const auto waitForListing = [&] {
    const auto deadline = steady_clock::now() + seconds(30);
    while (steady_clock::now() < deadline &&
           driver.Send({{"cmd", "active"}, {"path", "Menu/Leaderboard Panel/Card/List/Loader"}})["active"] ==
               true) {
      ok({{"cmd", "step"}, {"seconds", 0.1}});
      std::this_thread::sleep_for(milliseconds(20));
    }
    // The pictures arrive after the rows.
    for (int i = 0; i < 20; ++i) {
      ok({{"cmd", "step"}, {"seconds", 0.1}});
      std::this_thread::sleep_for(milliseconds(20));
    }
  };
  waitForListing();
  std::filesystem::create_directories(PictureDir());
  ok({{"cmd", "screenshot"}, {"file", (PictureDir() / "leaderboard-seeded-week.png").string()}});
  // The seeded history leans to the recent past, but a week that began minutes ago holds only a few of
  // it: the whole of it is counted on the all-time tab.
  ok({{"cmd", "click"}, {"path", "Menu/Leaderboard Panel/Card/Tabs/All Time"}});
  waitForListing();
  EXPECT_EQ(ok({{"cmd", "active"}, {"path", "Menu/Leaderboard Panel/Card/Player Item"}})["active"], true)
      << "a logged-in player has the own row";
  EXPECT_EQ(ok({{"cmd", "text"}, {"path", std::string(kRowName) + "/Rank"}})["text"], "1");
  EXPECT_FALSE(
      ok({{"cmd", "text"}, {"path", std::string(kRowName) + "/Name"}})["text"].get<std::string>().empty());
  int rows = 0;
  const json objects = ok({{"cmd", "objects"}});
  std::vector<std::string> listedNames;
  for (const json& object : objects["objects"]) {
    rows += object["name"] == "Leaderboard Row(Clone)";
    const std::string path = object["path"];
    if (path.starts_with(kRowName) && path.ends_with("/Name"))
      listedNames.push_back(object.value("text", ""));
  }
  EXPECT_EQ(rows, 100) << "a listing holds at most 100 rows";
  ASSERT_EQ(listedNames.size(), 100u) << "each row's name is listed with its text";
  // The rows one by one: each has a path of its own, and the listing showed the same names in order.
  for (int k = 1; k <= 3; ++k) {
    const std::string row = std::string(kRowName) + (k == 1 ? "" : "#" + std::to_string(k));
    EXPECT_EQ(ok({{"cmd", "text"}, {"path", row + "/Rank"}})["text"], std::to_string(k)) << row;
    const std::string name = ok({{"cmd", "text"}, {"path", row + "/Name"}})["text"];
    EXPECT_FALSE(name.empty()) << row;
    EXPECT_EQ(name, listedNames[static_cast<std::size_t>(k - 1)]) << row;
  }

  ok({{"cmd", "screenshot"}, {"file", (PictureDir() / "leaderboard-seeded-alltime.png").string()}});
  driver.Send({{"cmd", "quit"}});
}

}  // namespace
