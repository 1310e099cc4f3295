// Two separate `brevanta` programs meet through a real `brevanta-rooms` on loopback and play a whole
// random match (to one goal): the players' machines as they are, with real sockets and the service's own
// clock.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A child program whose standard output and error go to files; killed if the test ends first.
class Child {
 public:
  Child(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit status, or -1 when the program did not end by itself within `limit`.
  int Wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A UDP port nobody listens on right now (the kernel's pick), for the service to take.
int FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(s);
    return 0;
  }
  close(s);
  return ntohs(address.sin_port);
}

TEST(TwoPrograms, MeetThroughTheRoomServiceAndPlayAWholeMatch) {
  // Headless programs: no display or sound device is needed.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path dir = fs::temp_directory_path() / ("brevanta-two-programs-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const int port = FreeUdpPort();
  ASSERT_NE(port, 0);
  const std::string address = "127.0.0.1:" + std::to_string(port);

  Child service({BREVANTA_ROOMS_BINARY, "--listen", address, "--stats-interval-s", "0"}, dir / "rooms.log",
                dir / "rooms.err");
  ASSERT_TRUE(service.started());
  // The service says so once its port is open.
  const auto listening = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Read(dir / "rooms.log").find("listening") == std::string::npos &&
         std::chrono::steady_clock::now() < listening) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(Read(dir / "rooms.log").find("listening"), std::string::npos) << Read(dir / "rooms.log");

  std::vector<std::unique_ptr<Child>> players;
  for (const char* seat : {"0", "1"}) {
    const std::string name = std::string("seat") + seat;
    // A match to one goal: what crosses the sockets is the same as in a longer one, and it ends sooner.
    const std::vector<std::string> args = {
        BREVANTA_BINARY, "--demo", (dir / name).string(), "--rooms", address, "--seat", seat,
        "--rounds",      "2"};
    players.push_back(std::make_unique<Child>(args, dir / (name + ".out"), dir / (name + ".log")));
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
    status[i] = players[static_cast<std::size_t>(i)]->Wait(std::max(left, std::chrono::seconds(1)));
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

}  // namespace
