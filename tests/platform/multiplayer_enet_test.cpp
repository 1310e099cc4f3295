// Room clients over real ENet on loopback: two devices against the room server running in this process
// on an ephemeral port meet in a random room and exchange a call; against a brevanta-rooms program of
// their own, they learn of its end when it is stopped or killed.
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
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "rooms_enet/enet_server.h"
#include "support/network_recorder.h"

extern char** environ;

namespace {

using engine::net::NetworkClient;
using engine::net::NetworkView;
using engine::net::RpcInfo;
using engine::net::RpcTarget;
using support::NetworkRecorder;
using namespace std::chrono_literals;

struct Greeter : engine::Component {
  std::vector<std::pair<int, std::string>> heard;
  void Awake() override {
    gameObject().GetComponent<NetworkView>()->RegisterRpc("Greet", this, &Greeter::Greet);
  }
  void Greet(const std::string& text, int number, const RpcInfo& info) {
    heard.emplace_back(info.sender.actorNumber(), text + std::to_string(number));
  }
};

struct Player {
  explicit Player(std::uint16_t port) {
    client = &NetworkClient::Ensure(device);
    client->connectionSettings.serverAddress = "127.0.0.1:" + std::to_string(port);
    recorder = &device.CreateGameObject("Recorder").AddComponent<NetworkRecorder>();
    engine::GameObject& controller = device.CreateGameObject("Controller");
    view = &controller.AddComponent<NetworkView>(1);
    greeter = &controller.AddComponent<Greeter>();
  }
  engine::Device device;
  NetworkClient* client = nullptr;
  NetworkRecorder* recorder = nullptr;
  NetworkView* view = nullptr;
  Greeter* greeter = nullptr;
};

// Runs the devices' frames on the real clock until `done` holds or `limit` passes.
template <class Done>
bool RunUntil(std::initializer_list<Player*> players, Done done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (Player* p : players) p->device.Tick(1.0 / 60.0);
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class MultiplayerEnet : public ::testing::Test {
 protected:
  void SetUp() override {
    rooms::enet::ServerSettings settings;
    settings.port = 0;
    settings.stats_interval = rooms::Micros::zero();
    std::string error;
    server_ = rooms::enet::Server::Create(settings, rooms::Settings{}, error);
    ASSERT_NE(server_, nullptr) << error;
    port_ = server_->ports().front();
    thread_ = std::jthread([this](std::stop_token stop) { server_->Run(std::move(stop)); });
  }
  void TearDown() override {
    thread_ = {};
    server_.reset();
  }

  template <class Done>
  bool Until(Player& a, Player& b, Done done) {
    return RunUntil({&a, &b}, done);
  }

  std::unique_ptr<rooms::enet::Server> server_;
  std::uint16_t port_ = 0;
  std::jthread thread_;
};

TEST_F(MultiplayerEnet, TwoClientsMeetInARandomRoomAndExchangeACall) {
  Player a(port_);
  Player b(port_);
  a.client->SetNickName("Ana");
  b.client->SetNickName("Bea");
  ASSERT_TRUE(a.client->ConnectUsingSettings());
  ASSERT_TRUE(b.client->ConnectUsingSettings());
  ASSERT_TRUE(
      Until(a, b, [&] { return a.client->isConnectedAndReady() && b.client->isConnectedAndReady(); }));

  ASSERT_TRUE(a.client->JoinRandomRoom(2));
  ASSERT_TRUE(Until(a, b, [&] { return a.recorder->Saw("JoinRandomFailed NoRandomRoom"); }));
  engine::net::RoomOptions options;
  options.maxPlayers = 2;
  ASSERT_TRUE(a.client->CreateRoom("", options));
  ASSERT_TRUE(Until(a, b, [&] { return a.client->inRoom(); }));
  ASSERT_TRUE(b.client->JoinRandomRoom(2));
  ASSERT_TRUE(Until(a, b, [&] { return b.client->inRoom() && a.recorder->Saw("PlayerEntered 2"); }));
  EXPECT_EQ(b.client->masterClient().nickName(), "Ana");
  EXPECT_EQ(a.recorder->Find("PlayerEntered 2")->player.nickName(), "Bea");

  ASSERT_TRUE(b.view->Rpc("Greet", RpcTarget::kAll, std::string("hello "), 7));
  EXPECT_EQ(b.greeter->heard, (std::vector<std::pair<int, std::string>>{{2, "hello 7"}}));
  ASSERT_TRUE(Until(a, b, [&] { return !a.greeter->heard.empty(); }));
  EXPECT_EQ(a.greeter->heard, (std::vector<std::pair<int, std::string>>{{2, "hello 7"}}));

  // Round trips on loopback are short, and the estimate of the server's clock is in use.
  ASSERT_TRUE(Until(a, b, [&] { return a.client->roundTripTime() > 0us; }));
  EXPECT_LT(a.client->roundTripTime(), 100ms);

  a.client->Disconnect();
  ASSERT_TRUE(Until(a, b, [&] {
    return b.recorder->Saw("PlayerLeft 1") && a.recorder->Saw("Disconnected ClosedByClient");
  }));
  EXPECT_TRUE(b.client->isMasterClient());
}

// A brevanta-rooms program on a free loopback port, its log in a folder of its own; stopped (SIGTERM)
// when the test ends if the test has not ended it.
class RoomsProgram {
 public:
  RoomsProgram()
      : folder_(std::filesystem::temp_directory_path() / ("brevanta-rooms-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    port_ = FreeUdpPort();
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    const std::string log = (folder_ / "rooms.log").string();
    std::vector<std::string> args = {BREVANTA_ROOMS_BINARY, "--listen", listen, "--stats-interval-s", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  RoomsProgram(const RoomsProgram&) = delete;
  RoomsProgram& operator=(const RoomsProgram&) = delete;
  ~RoomsProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(folder_);
  }

  // True once the program says its port is open.
  bool WaitUntilListening() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && pid_ > 0) {
      if (Log().find("listening") != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Sends the signal; the program is waited for when the test ends, so the devices can run meanwhile
  // as they would on their own machines.
  void Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const {
    std::ifstream in(folder_ / "rooms.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static std::uint16_t FreeUdpPort() {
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

  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

TEST(MultiplayerRoomsProgram, StoppedItTellsBothPlayersOfARoomBeforeEitherHearsTheOtherLeave) {
  RoomsProgram rooms;
  ASSERT_TRUE(rooms.WaitUntilListening()) << rooms.Log();
  Player a(0);
  Player b(0);
  for (Player* p : {&a, &b}) p->client->connectionSettings.serverAddress = rooms.address();
  ASSERT_TRUE(a.client->ConnectUsingSettings());
  ASSERT_TRUE(b.client->ConnectUsingSettings());
  ASSERT_TRUE(
      RunUntil({&a, &b}, [&] { return a.client->isConnectedAndReady() && b.client->isConnectedAndReady(); }));
  engine::net::RoomOptions options;
  options.maxPlayers = 2;
  options.playerTtlMs = 60000;  // a player who drops keeps a place: its departure is still reported
  ASSERT_TRUE(a.client->CreateRoom("stop", options));
  ASSERT_TRUE(RunUntil({&a, &b}, [&] { return a.client->inRoom(); }));
  ASSERT_TRUE(b.client->JoinRoom("stop"));
  ASSERT_TRUE(RunUntil({&a, &b}, [&] { return b.client->inRoom() && a.recorder->Saw("PlayerEntered 2"); }));

  rooms.Signal(SIGTERM);
  ASSERT_TRUE(RunUntil({&a, &b}, [&] {
    return a.recorder->Saw("Disconnected ServerShutdown") && b.recorder->Saw("Disconnected ServerShutdown");
  })) << rooms.Log();
  for (const Player* p : {&a, &b}) {
    for (const std::string& text : p->recorder->Texts()) {
      EXPECT_FALSE(text.starts_with("PlayerLeft") || text.starts_with("MasterSwitched")) << text;
    }
  }
}

TEST(MultiplayerRoomsProgram, KilledItIsReportedLostAfterTheDisconnectTimeoutAndNotBefore) {
  RoomsProgram rooms;
  ASSERT_TRUE(rooms.WaitUntilListening()) << rooms.Log();
  // A device waiting alone in its room for an opponent: nothing of its own is in flight.
  Player waiting(0);
  waiting.client->connectionSettings.serverAddress = rooms.address();
  waiting.client->parameters.quickResendAttempts = 3;  // what the match sets
  waiting.client->parameters.sentCountAllowance = 7;
  waiting.client->parameters.disconnectTimeoutMs = 6000;
  ASSERT_TRUE(waiting.client->ConnectUsingSettings());
  ASSERT_TRUE(RunUntil({&waiting}, [&] { return waiting.client->isConnectedAndReady(); }));
  engine::net::RoomOptions options;
  options.maxPlayers = 2;
  ASSERT_TRUE(waiting.client->CreateRoom("", options));
  ASSERT_TRUE(RunUntil({&waiting}, [&] { return waiting.client->inRoom(); }));
  RunUntil(
      {&waiting}, [] { return false; }, 1s);  // settled: round trips measured, pings at their pace

  rooms.Signal(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunUntil(
      {&waiting}, [&] { return waiting.recorder->Saw("Disconnected Timeout"); }, 20s))
      << "no disconnect report within 20 s";
  const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  // What the service last said (its keepalive answers come at least every half second) starts the
  // timeout, so the report is due between 5.5 and 6 s after the kill.
  EXPECT_GE(after, 5.3) << "a resend limit must not end the connection before the disconnect timeout";
  EXPECT_LE(after, 6.8) << "the disconnect timeout, not ENet's doubling resend times, ends it";
  EXPECT_FALSE(waiting.client->inRoom());
}

// A host past its capacity turns a new player away with ServerFull; the client tries the service's
// next port and plays there, in the same rooms as everyone else.
TEST(MultiplayerEnetHosts, AFullHostSendsTheClientToTheNextPort) {
  rooms::enet::ServerSettings settings;
  settings.hosts = 2;
  settings.peers_per_host = 1;
  settings.stats_interval = rooms::Micros::zero();
  std::unique_ptr<rooms::enet::Server> server;
  // Two consecutive free ports: the kernel does not hand those out, so try a few bases.
  std::mt19937 random(static_cast<unsigned>(::getpid()));
  std::string error;
  for (int attempt = 0; attempt < 20 && !server; ++attempt) {
    settings.port = static_cast<std::uint16_t>(20000 + random() % 20000);
    server = rooms::enet::Server::Create(settings, rooms::Settings{}, error);
  }
  ASSERT_NE(server, nullptr) << error;
  std::jthread thread([&](std::stop_token stop) { server->Run(std::move(stop)); });
  const auto until = [](Player& a, Player& b, auto done) { return RunUntil({&a, &b}, done); };

  Player a(settings.port);
  Player b(settings.port);
  ASSERT_TRUE(a.client->ConnectUsingSettings());
  ASSERT_TRUE(until(a, b, [&] { return a.client->isConnectedAndReady(); }));
  ASSERT_TRUE(b.client->ConnectUsingSettings());
  ASSERT_TRUE(until(a, b, [&] { return b.client->isConnectedAndReady(); }));
  EXPECT_FALSE(b.recorder->Saw("Disconnected ServerFull")) << "the move is the client's own business";

  engine::net::RoomOptions options;
  options.maxPlayers = 2;
  ASSERT_TRUE(a.client->CreateRoom("4821", options));
  ASSERT_TRUE(until(a, b, [&] { return a.client->inRoom(); }));
  ASSERT_TRUE(b.client->JoinRoom("4821"));
  ASSERT_TRUE(until(a, b, [&] { return b.client->inRoom() && a.recorder->Saw("PlayerEntered 2"); }));

  // With every port full the player is told so.
  Player c(settings.port);
  c.client->parameters.disconnectTimeoutMs = 2000;  // how long the port after the last waits unanswered
  ASSERT_TRUE(c.client->ConnectUsingSettings());
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!c.recorder->Saw("Disconnected ServerFull") && std::chrono::steady_clock::now() < deadline) {
    c.device.Tick(1.0 / 60.0);
    a.device.Tick(1.0 / 60.0);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(c.recorder->Saw("Disconnected ServerFull"));
  thread = {};
}

}  // namespace
