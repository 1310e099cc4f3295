// The match scene against a fleet of real brevanta-rooms programs that share a Redis of the test's own,
// found through the directory: a friend's code reaches the creator's service from wherever the friend
// was connected, and a code that cannot be claimed ends in the failure panel, not in a wait.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "core/level_manager.h"
#include "match/network_room_manager.h"
#include "match/soccer_game_manager.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"
#include "support/program.h"
#include "support/redis_program.h"

namespace match::testing {
namespace {

using namespace std::chrono_literals;
using Mode = core::LevelManager::GameMode;

// A player's device whose room client asks the fleet's directory.
struct Phone {
  explicit Phone(const std::string& directory) {
    support::SetUpGame(device);
    client = &engine::net::NetworkClient::Ensure(device);
    client->connectionSettings.directoryUrl = directory;
    device.LoadScene("menu");
    for (int frame = 0; frame < 3; ++frame) device.Tick(1.0 / 60.0);
  }
  void OpenMatch(Mode mode, const std::string& code = {}) {
    core::LevelManager* settings = core::LevelManager::instance.GetFor(device);
    ASSERT_NE(settings, nullptr);
    settings->gameMode = mode;
    settings->roomName = code;
    device.LoadScene(scenes::kSoccerGameplayScene);
    device.Tick(1.0 / 60.0);
    rooms = device.FindObjectOfType<NetworkRoomManager>();
    ASSERT_NE(rooms, nullptr);
  }
  bool Started() {
    const SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device);
    return controller && controller->IsGameStarted;
  }
  bool Shows(const engine::Ref<engine::GameObject>& panel) {
    const engine::GameObject* object = panel.get();
    return object != nullptr && object->activeInHierarchy();
  }
  engine::Device device;
  engine::net::NetworkClient* client = nullptr;
  NetworkRoomManager* rooms = nullptr;
};

template <class Done>
bool Frames(std::initializer_list<Phone*> phones, Done done, std::chrono::seconds wall = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + wall;
  while (std::chrono::steady_clock::now() < deadline) {
    for (Phone* phone : phones) phone->device.Tick(1.0 / 60.0);
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class FleetMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redis_.started()) << redis_.Log();
    for (auto& service : services_) {
      service = std::make_unique<support::RoomsProgram>(
          std::vector<std::string>{"--redis", redis_.address(), "--heartbeat-ms", "100"});
      ASSERT_TRUE(service->started()) << service->Log();
    }
    directory_ = std::make_unique<support::DirectoryProgram>(redis_.address());
    ASSERT_TRUE(directory_->started()) << directory_->Log();
    // Both services are in the directory before anyone asks it.
    ASSERT_TRUE(services_[0]->program().WaitForLog(std::regex("fleet: registered"), 10s));
    ASSERT_TRUE(services_[1]->program().WaitForLog(std::regex("fleet: registered"), 10s));
  }
  support::RedisProgram redis_;
  std::unique_ptr<support::RoomsProgram> services_[2];
  std::unique_ptr<support::DirectoryProgram> directory_;
};

TEST_F(FleetMatch, AFriendOnAnotherServiceJoinsByCodeAndTheMatchBegins) {
  Phone creator(directory_->url());
  Phone friend_phone(directory_->url());
  creator.OpenMatch(Mode::CREATE_ROOM);
  ASSERT_TRUE(Frames({&creator}, [&] { return creator.Shows(creator.rooms->shareRoomIdPanel); }));
  const std::string code = creator.rooms->matchcode.get()->text;
  ASSERT_EQ(code.size(), 4u) << code;

  // The friend's client is on the other service first (the directory's least loaded one).
  ASSERT_TRUE(friend_phone.client->ConnectUsingSettings());
  ASSERT_TRUE(Frames({&creator, &friend_phone}, [&] { return friend_phone.client->isConnectedAndReady(); }));
  ASSERT_NE(friend_phone.client->serviceAddress(), creator.client->serviceAddress());

  friend_phone.OpenMatch(Mode::JOIN_ROOM, code);
  EXPECT_TRUE(Frames({&creator, &friend_phone}, [&] { return creator.Started() && friend_phone.Started(); }))
      << "creator on " << creator.client->serviceAddress() << ", friend on "
      << friend_phone.client->serviceAddress();
  EXPECT_EQ(friend_phone.client->serviceAddress(), creator.client->serviceAddress());
  EXPECT_FALSE(friend_phone.Shows(friend_phone.rooms->roomJoinFailedPanel));
}

TEST_F(FleetMatch, WithTheFleetsStoreGoneANewMatchIsToldItCannotConnect) {
  Phone creator(directory_->url());
  redis_.Kill();
  creator.OpenMatch(Mode::CREATE_ROOM);
  // The directory cannot say where to go: the player reads a failed connection and may try again,
  // instead of a searching screen that never ends.
  ASSERT_TRUE(Frames({&creator}, [&] { return creator.Shows(creator.rooms->disconnectedPanel); }));
  EXPECT_EQ(creator.rooms->errorText.get()->text, "ConnectFailed");
  EXPECT_FALSE(creator.Shows(creator.rooms->shareRoomIdPanel));
}

}  // namespace
}  // namespace match::testing
