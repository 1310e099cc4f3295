// Room clients over real ENet on loopback: two devices against the room server running in this process
// on an ephemeral port meet in a random room and exchange a call; against a brevanta-rooms program of
// their own, they learn of its end when it is stopped or killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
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
#include "support/program.h"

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

TEST(MultiplayerRoomsProgram, StoppedItTellsBothPlayersOfARoomBeforeEitherHearsTheOtherLeave) {
  support::RoomsProgram rooms;
  ASSERT_TRUE(rooms.started()) << rooms.Log();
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

  rooms.program().Signal(SIGTERM);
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
  support::RoomsProgram rooms;
  ASSERT_TRUE(rooms.started()) << rooms.Log();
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

  rooms.program().Signal(SIGKILL);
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
