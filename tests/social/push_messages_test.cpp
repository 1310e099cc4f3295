// Push messages as running games receive them: the real menu scene with its handler, the device's
// messaging client and brevanta-cloud on a loopback port; what the games show of it is their log.
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "../server/cloud_test_client.h"
#include "cloud/server.h"
#include "core/profile_keys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/push.h"
#include "platform/web.h"
#include "social/firebase_handler.h"
#include "support/game_device.h"

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60;
constexpr std::string_view kReady = "Firebase dependencies are available; subscribing to push messages";
constexpr std::string_view kToken = "Received Registration Token";

// Keeps every line logged, from any thread.
class LineSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

class Game {
 public:
  explicit Game(const std::string& cloudServer, engine::push::PushOptions push = {},
                const std::optional<fs::path>& profile = std::nullopt)
      : sink(std::make_shared<LineSink>()), device(Options(sink, profile)) {
    support::SetUpGame(device, {.push = push});
    core::profile::SetString(device.prefs(), core::profile::CLOUD_SERVER, cloudServer);
    core::profile::SetString(device.prefs(), core::profile::NAME, "Dee");
    core::profile::SetInt(device.prefs(), core::profile::SHOW_HELP, 0);
  }

  void LoadMenu() {
    device.LoadScene("menu");
    device.Tick(kFrame);
    device.Tick(kFrame);
  }
  engine::push::PushClient& push() { return *engine::push::PushClient::Find(device); }

  int Count(std::string_view line) {
    const std::vector<std::string> lines = sink->Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // Runs frames until `done` holds, or fifteen seconds of wall clock have passed.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = steady_clock::now() + seconds(15);
    while (!done()) {
      if (steady_clock::now() > deadline) return false;
      device.Tick(kFrame);
      std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
  }
  bool Logged(std::string_view line) {
    return Until([&] { return Count(line) > 0; });
  }
  // Frames over `wall` of wall clock, for what must not happen.
  void RunFor(milliseconds wall) {
    const auto end = steady_clock::now() + wall;
    while (steady_clock::now() < end) {
      device.Tick(kFrame);
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  std::shared_ptr<LineSink> sink;
  engine::Device device;

 private:
  static engine::DeviceOptions Options(const std::shared_ptr<LineSink>& sink,
                                       const std::optional<fs::path>& profile) {
    engine::DeviceOptions options;
    options.name = "push-test";
    options.screen.width = 450;
    options.screen.height = 800;
    options.logger = engine::Logger::CreateWithSink("push-test", sink, engine::LogLevel::info);
    if (profile) options.prefs = engine::Prefs::Open(*profile, options.logger);
    return options;
  }
};

std::string Server(int port) {
  return "127.0.0.1:" + std::to_string(port);
}

int SendByRoute(int port, const fs::path& data, const std::string& from, const std::string& text) {
  return cloud::test::CloudClient(port)
      .Post("/push/messages", nlohmann::json{{"from", from}, {"text", text}}.dump(),
            cloud::test::OperatorKey(data))
      .status;
}

TEST(PushMessages, TwoRunningGamesRegisterAndLogEachMessageOnceWithItsSender) {
  cloud::test::TempDir dir("brevanta-push-games");
  const fs::path data = dir.path() / "data";
  cloud::test::CloudProcess service(data, {"--push-wait-s", "5"});
  ASSERT_TRUE(service.started()) << service.startLog();
  const fs::path profile = dir.path() / "profile" / "profile.db";
  Game first(Server(service.port()), {}, profile);
  Game second(Server(service.port()));
  // The test hears the first game's token itself, to look for it where it must never be.
  std::string token;
  first.push().SubscribeTokenReceived(
      [&token](engine::push::PushClient&, const engine::push::TokenReceivedEventArgs& e) {
        token = e.Token.text();
      });
  first.LoadMenu();
  second.LoadMenu();
  for (Game* game : {&first, &second}) {
    ASSERT_TRUE(game->Logged(kToken));
    EXPECT_EQ(game->Count(kReady), 1);
  }
  ASSERT_EQ(token.size(), 43u);

  ASSERT_EQ(cloud::test::SendPushByCommand(data, "ops", "Cup final tonight"), 0);
  ASSERT_EQ(SendByRoute(service.port(), data, "Brevanta", "Double coins all weekend"), 200);
  for (Game* game : {&first, &second}) {
    EXPECT_TRUE(game->Logged("Received a new message from: ops"));
    EXPECT_TRUE(game->Logged("Received a new message from: Brevanta"));
  }
  first.RunFor(milliseconds(1500));
  second.RunFor(milliseconds(300));
  for (Game* game : {&first, &second}) {
    EXPECT_EQ(game->Count("Received a new message from: ops"), 1);
    EXPECT_EQ(game->Count("Received a new message from: Brevanta"), 1);
  }

  // A reload of the menu makes a second handler, which removes itself: one subscription stays, and a
  // new message is logged once.
  first.LoadMenu();
  first.device.Tick(kFrame);
  EXPECT_EQ(first.device.FindObjectsOfType<social::FirebaseHandler>().size(), 1u);
  ASSERT_EQ(cloud::test::SendPushByCommand(data, "news", "New city: Lagos"), 0);
  EXPECT_TRUE(first.Logged("Received a new message from: news"));
  first.RunFor(milliseconds(1000));
  EXPECT_EQ(first.Count("Received a new message from: news"), 1);
  EXPECT_EQ(first.Count(kToken), 1);
  EXPECT_EQ(first.Count(kReady), 1);

  // The token reached neither the log nor the profile's files.
  for (const std::string& line : first.sink->Lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  int profileFiles = 0;
  for (const auto& entry : fs::directory_iterator(profile.parent_path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
    ++profileFiles;
  }
  EXPECT_GT(profileFiles, 0);
}

TEST(PushMessages, WithTheServiceDownTheGameLogsTheMissingDependencyOnceAndPlaysOn) {
  int closedPort = 0;
  {
    cloud::test::TempDir dir("brevanta-push-down");
    cloud::test::CloudProcess service(dir.path() / "data");
    ASSERT_TRUE(service.started()) << service.startLog();
    closedPort = service.port();
  }
  struct Case {
    std::string server;
    std::string line;
  };
  const Case cases[] = {
      {Server(closedPort), "Could not resolve all Firebase dependencies: UnavailableServiceUnreachable"},
      {"no-port-here", "Could not resolve all Firebase dependencies: UnavailableNoService"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    Game game(c.server);
    game.LoadMenu();
    ASSERT_TRUE(game.Logged(c.line));
    // The game plays on: the menu's frames run and a mode loads from it.
    game.RunFor(milliseconds(500));
    EXPECT_EQ(game.device.activeSceneName(), "menu");
    game.device.LoadScene("CarromOffline");
    game.RunFor(milliseconds(200));
    EXPECT_EQ(game.device.activeSceneName(), "CarromOffline");
    EXPECT_EQ(game.Count(c.line), 1);
    EXPECT_EQ(game.Count(kReady), 0);
    EXPECT_EQ(game.Count(kToken), 0);
  }
}

// brevanta-cloud inside the test on a port it keeps, so it can go away and come back at one address.
class ServiceOnPort {
 public:
  ServiceOnPort(const fs::path& data, int port) {
    cloud::ServerOptions options;
    options.port = port;
    options.data_dir = data;
    options.threads = 8;
    options.settings.push.wait = seconds(2);
    std::string error;
    server_ = cloud::Server::Create(options, error);
    if (!server_) throw std::runtime_error(error);
    serving_ = std::thread([this] { server_->Run(); });
  }
  ~ServiceOnPort() {
    server_->Stop();
    serving_.join();
  }
  int port() const { return server_->port(); }

 private:
  std::unique_ptr<cloud::Server> server_;
  std::thread serving_;
};

TEST(PushMessages, AGameReconnectsAfterTheServiceComesBackAndRegistersAgainWhenItWasForgotten) {
  cloud::test::TempDir dir("brevanta-push-reconnect");
  const fs::path data = dir.path() / "data";
  auto service = std::make_unique<ServiceOnPort>(data, 0);
  const int port = service->port();
  Game game(Server(port),
            engine::push::PushOptions{.firstRetry = milliseconds(50), .maxRetry = milliseconds(400)});
  game.LoadMenu();
  ASSERT_TRUE(game.Logged(kToken));

  // Down for a while: the game retries, with growing pauses, and plays on.
  service.reset();
  ASSERT_TRUE(game.Until([&] { return game.push().failures() >= 3; }));
  // Back on the same store: the registration still stands and the next message arrives.
  service = std::make_unique<ServiceOnPort>(data, port);
  ASSERT_EQ(SendByRoute(port, data, "ops", "back"), 200);
  EXPECT_TRUE(game.Logged("Received a new message from: ops"));
  EXPECT_EQ(game.push().registrations(), 1);

  // Back on a new store that knows nothing of the game: it registers anew, receives a new token and
  // then the new store's messages.
  service.reset();
  const fs::path fresh = dir.path() / "fresh";
  service = std::make_unique<ServiceOnPort>(fresh, port);
  ASSERT_TRUE(game.Until([&] { return game.push().registrations() == 2; }));
  EXPECT_TRUE(game.Until([&] { return game.Count(kToken) == 2; }));
  ASSERT_EQ(SendByRoute(port, fresh, "fresh-ops", "hello again"), 200);
  EXPECT_TRUE(game.Logged("Received a new message from: fresh-ops"));
  EXPECT_EQ(game.Count("Received a new message from: ops"), 1);
}

}  // namespace
