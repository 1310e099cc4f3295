// Two players who tap a city in the same frame, against a real brevanta-rooms program on loopback: with
// a search and a creation as two steps both missed and each waited alone (3 meetings in 50). The match
// scene's search is now decided by the service in one step, so every pair meets and its match begins.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/level_manager.h"
#include "match/network_room_manager.h"
#include "match/soccer_game_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"

extern char** environ;

namespace match::testing {
namespace {

using namespace std::chrono_literals;
using Mode = core::LevelManager::GameMode;

std::uint16_t FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  std::uint16_t port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(s);
  return port;
}

// brevanta-rooms on a free loopback port, with its log in a temporary folder; stopped with the test.
class RoomsProgram {
 public:
  RoomsProgram() : folder_(std::filesystem::temp_directory_path() / ("meeting-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    port_ = FreeUdpPort();
    std::vector<std::string> args = {BREVANTA_ROOMS_BINARY, "--listen", address(), "--hosts", "1",
                                     "--stats-interval-s",  "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = (folder_ / "rooms.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RoomsProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(folder_);
  }
  RoomsProgram(const RoomsProgram&) = delete;
  RoomsProgram& operator=(const RoomsProgram&) = delete;

  bool WaitUntilListening() const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && pid_ > 0) {
      if (Log().find("listening") != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const {
    std::ifstream in(folder_ / "rooms.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// A player's device, its room client pointed at the program. Scenes load slowly in a sanitised build
// on a busy machine, so each trial reloads the match scene on the same two devices rather than making
// new ones, and holds their searches until both are connected: then both room steps run in the same
// frame, as two taps would.
struct Phone {
  explicit Phone(const std::string& server) {
    support::SetUpGame(device);
    client = &engine::net::NetworkClient::Ensure(device);
    client->connectionSettings.serverAddress = server;
    device.LoadScene("menu");
    for (int frame = 0; frame < 3; ++frame) device.Tick(1.0 / 60.0);
  }
  // A fresh match scene in random mode, its client connecting anew under `version` (each trial its
  // own, so a pair that failed cannot be met by the next), with its room step held.
  void OpenMatch(const std::string& version) {
    if (client->state() != engine::net::ClientState::kDisconnected) client->Disconnect();
    device.Tick(1.0 / 60.0);
    client->connectionSettings.appVersion = version;
    core::LevelManager* settings = core::LevelManager::instance.GetFor(device);
    ASSERT_NE(settings, nullptr);
    settings->gameMode = Mode::MULTIPLAYER;
    device.LoadScene(scenes::kSoccerGameplayScene);
    device.Tick(1.0 / 60.0);
    rooms = device.FindObjectOfType<NetworkRoomManager>();
    ASSERT_NE(rooms, nullptr);
    rooms->connecToGameServer = false;
  }
  bool Started() {
    const SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device);
    return controller && controller->IsGameStarted;
  }
  engine::Device device;
  engine::net::NetworkClient* client = nullptr;
  NetworkRoomManager* rooms = nullptr;
};

template <class Done>
bool RunBoth(Phone& a, Phone& b, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    a.device.Tick(1.0 / 60.0);
    b.device.Tick(1.0 / 60.0);
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(RandomMeeting, TwoPlayersTappingInTheSameFrameMeetEveryTime) {
  RoomsProgram rooms;
  ASSERT_TRUE(rooms.WaitUntilListening()) << rooms.Log();
  Phone a(rooms.address());
  Phone b(rooms.address());
  constexpr int kTrials = 50;
  int met = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const std::string version = "meeting-" + std::to_string(trial);
    a.OpenMatch(version);
    b.OpenMatch(version);
    ASSERT_TRUE(RunBoth(a, b, [&] {
      return a.client->isConnectedAndReady() && b.client->isConnectedAndReady();
    })) << rooms.Log();
    {
      engine::DeviceScope scope(a.device);
      a.rooms->CreateRoom();
    }
    {
      engine::DeviceScope scope(b.device);
      b.rooms->CreateRoom();
    }
    if (RunBoth(a, b, [&] { return a.Started() && b.Started(); })) ++met;
  }
  EXPECT_EQ(met, kTrials) << rooms.Log();
}

}  // namespace
}  // namespace match::testing
