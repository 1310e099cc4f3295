// The leaderboard as QA drives it: the real `brevanta --headless --driver` against a running
// brevanta-cloud filled by its seed command, a player logged in through the driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../server/cloud_test_client.h"

extern char** environ;

namespace {

using nlohmann::json;
using namespace std::chrono;

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "leaderboard";
}

int RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The driver program, one command line in and one answer line out at a time.
class DriverProcess {
 public:
  explicit DriverProcess(std::vector<std::string> args) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fdopen(fromChild[0], "r");
  }
  ~DriverProcess() {
    if (in_ >= 0) close(in_);
    if (out_) fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  json Send(const json& command) {
    const std::string line = command.dump() + "\n";
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return json();
    char* answer = nullptr;
    std::size_t size = 0;
    const ssize_t n = getline(&answer, &size, out_);
    json reply =
        n > 0 ? json::parse(std::string(answer, static_cast<std::size_t>(n)), nullptr, false) : json();
    free(answer);
    return reply;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
};

constexpr std::string_view kRowName = "Menu/Leaderboard Panel/Card/List/Content/Leaderboard Row(Clone)";

TEST(LeaderboardDriver, ALoggedInPlayerOpensTheLeaderboardAndReadsTheSeededRows) {
  cloud::test::TempDir dir("brevanta-leaderboard-driver");
  const std::filesystem::path data = dir.path() / "data";
  ASSERT_EQ(RunQuietly({BREVANTA_CLOUD_BINARY, "seed", "--data", data.string(), "--players", "150"}), 0);
  cloud::test::CloudProcess service(data);
  ASSERT_TRUE(service.started()) << service.startLog();

  DriverProcess driver({BREVANTA_BINARY, "--headless", "--driver", "--profile", ":memory:"});
  const auto ok = [&driver](const json& command) {
    const json reply = driver.Send(command);
    EXPECT_EQ(reply.value("ok", false), true) << command << " -> " << reply;
    return reply;
  };
  ok({{"cmd", "prefs.set"},
      {"key", "cloud_server"},
      {"text", "127.0.0.1:" + std::to_string(service.port())}});
  ok({{"cmd", "prefs.set"}, {"key", "name"}, {"text", "Viewer"}});
  ok({{"cmd", "prefs.set"}, {"key", "show_help"}, {"int", 0}});
  ok({{"cmd", "load"}, {"scene", "menu"}});
  ok({{"cmd", "social.login"}, {"name", "Viewer"}, {"password", "pw"}});
  ok({{"cmd", "click"}, {"path", "Menu/Leaderboard"}});

  const auto deadline = steady_clock::now() + seconds(30);
  while (steady_clock::now() < deadline &&
         driver.Send({{"cmd", "active"}, {"path", "Menu/Leaderboard Panel/Card/List/Loader"}})["active"] ==
             true) {
    ok({{"cmd", "step"}, {"seconds", 0.1}});
    std::this_thread::sleep_for(milliseconds(20));
  }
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

  // The pictures arrive after the rows.
  for (int i = 0; i < 20; ++i) {
    ok({{"cmd", "step"}, {"seconds", 0.1}});
    std::this_thread::sleep_for(milliseconds(20));
  }
  std::filesystem::create_directories(PictureDir());
  ok({{"cmd", "screenshot"}, {"file", (PictureDir() / "leaderboard-seeded-week.png").string()}});
  ok({{"cmd", "click"}, {"path", "Menu/Leaderboard Panel/Card/Tabs/All Time"}});
  for (int i = 0; i < 30; ++i) {
    ok({{"cmd", "step"}, {"seconds", 0.1}});
    std::this_thread::sleep_for(milliseconds(20));
  }
  ok({{"cmd", "screenshot"}, {"file", (PictureDir() / "leaderboard-seeded-alltime.png").string()}});
  driver.Send({{"cmd", "quit"}});
}

}  // namespace
