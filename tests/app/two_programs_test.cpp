// Two separate `brevanta` programs meet through a real `brevanta-rooms` on loopback and play a whole
// random match (to one goal): the players' machines as they are, with real sockets and the service's own
// clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/redis_program.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both programs find their service through `where` (--rooms HOST:PORT, or --directory URL) and play a
// match to one goal.
void PlayWholeMatch(const std::vector<std::string>& where, const std::string& stem) {
  // Headless programs: no display or sound device is needed.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path dir = fs::temp_directory_path() / (stem + std::to_string(getpid()));
  fs::create_directories(dir);

  std::vector<std::unique_ptr<support::Program>> players;
  for (const char* seat : {"0", "1"}) {
    const std::string name = std::string("seat") + seat;
    // A match to one goal: what crosses the sockets is the same as in a longer one, and it ends sooner.
    std::vector<std::string> args = {support::GameProgramPath(), "--demo", (dir / name).string()};
    args.insert(args.end(), where.begin(), where.end());
    args.insert(args.end(), {"--seat", seat, "--rounds", "2"});
    support::Launch launch;
    launch.argv = args;
    launch.output = dir / (name + ".out");
    launch.log = dir / (name + ".log");
    players.push_back(std::make_unique<support::Program>(std::move(launch)));
    ASSERT_TRUE(players.back()->started());
  }
  // The match runs on the wall clock: usually about a minute. A match that has not ended within five is
  // a fault of the game (a ball no disc can move, a turn that never comes), not bad luck.
  std::string out[2];
  int status[2] = {-1, -1};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (int i = 0; i < 2; ++i) {
    const auto left =
        std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
    status[i] = players[static_cast<std::size_t>(i)]
                    ->WaitForExit(std::max<std::chrono::milliseconds>(left, std::chrono::seconds(1)))
                    .value_or(-1);
    out[i] = Read(dir / ("seat" + std::to_string(i) + ".out"));
  }
  // On a failure both sides' reports and logs tell what happened.
  const auto both = [&] {
    std::string text;
    for (int i = 0; i < 2; ++i) {
      const std::string log = Read(dir / ("seat" + std::to_string(i) + ".log"));
      text += "--- seat " + std::to_string(i) + " (status " + std::to_string(status[i]) + ")\n" + out[i] +
              log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    }
    return text;
  };
  ASSERT_EQ(status[0], 0) << both();
  ASSERT_EQ(status[1], 0) << both();
  // Each program reports the score as its own player sees it: the two reports mirror each other, and one
  // side scored the one goal that wins.
  const std::regex score("final score: (\\d+)-(\\d+)");
  std::smatch first, second;
  ASSERT_TRUE(std::regex_search(out[0], first, score)) << out[0];
  ASSERT_TRUE(std::regex_search(out[1], second, score)) << out[1];
  EXPECT_EQ(first[1], second[2]);
  EXPECT_EQ(first[2], second[1]);
  EXPECT_TRUE((first[1] == "1" && first[2] == "0") || (first[1] == "0" && first[2] == "1")) << first[0];
  // The winner is paid twice the Delhi stake of 250 and a gem; the loser's stake is gone.
  const bool adaWon = first[1] == "1";
  const std::regex money("device (\\d) \\((\\w+)\\): coins (\\d+), gems (\\d+), XP (\\d+)");
  for (int i = 0; i < 2; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out[i], m, money)) << out[i];
    EXPECT_EQ(m[1], std::to_string(i));
    const bool won = (i == 0) == adaWon;
    EXPECT_EQ(m[3], won ? "5250" : "4750") << out[i];
    EXPECT_EQ(m[5], won ? "50" : "25") << out[i];
    EXPECT_TRUE(
        fs::exists(dir / ("seat" + std::to_string(i)) / ("gameover-device" + std::to_string(i) + ".png")));
  }
  fs::remove_all(dir);
}

TEST(TwoPrograms, MeetThroughTheRoomServiceAndPlayAWholeMatch) {
  support::RoomsProgram service;
  ASSERT_TRUE(service.started()) << service.Log();
  PlayWholeMatch({"--rooms", service.address()}, "brevanta-two-programs-");
}

// The same two programs against a fleet of two services, each told only where the directory is.
TEST(TwoPrograms, MeetThroughAFleetsDirectoryAndPlayAWholeMatch) {
  support::RedisProgram redis;
  ASSERT_TRUE(redis.started()) << redis.Log();
  const std::vector<std::string> fleet = {"--redis", redis.address(), "--heartbeat-ms", "200"};
  support::RoomsProgram first(fleet);
  support::RoomsProgram second(fleet);
  ASSERT_TRUE(first.started() && second.started()) << first.Log() << second.Log();
  support::DirectoryProgram directory(redis.address());
  ASSERT_TRUE(directory.started()) << directory.Log();
  PlayWholeMatch({"--directory", directory.url()}, "brevanta-two-programs-fleet-");
}

}  // namespace
