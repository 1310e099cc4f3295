// Two devices' room clients over real ENet on loopback, against the room server running in this
// process on an ephemeral port: they meet in a random room and exchange a call.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "rooms/enet_server.h"
#include "support/network_recorder.h"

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

  // Runs both devices' frames on the real clock until `done` holds or ten seconds pass.
  template <class Done>
  bool Until(Player& a, Player& b, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      a.device.Tick(1.0 / 60.0);
      b.device.Tick(1.0 / 60.0);
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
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

}  // namespace
