// A room service that holds as many rooms as its settings allow (here one) refuses the next player's new
// room. The match scene must tell that player so and wait for their choice, not retry until the service
// closes the connection for flooding; any other failed creation is still retried at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/network_room_manager.h"
#include "match/soccer_game_manager.h"
#include "platform/audio.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/match_screen.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"
#include "support/harness.h"

namespace match::testing {
namespace {

using core::LevelManager;
using Mode = LevelManager::GameMode;
namespace screen = scenes::match_screen;

constexpr int kWidth = 450;
constexpr int kHeight = 800;
constexpr int kLate = 2;  // the player who finds the service full
constexpr int kCoins = 5000;

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "room_limit";
}

class RoomLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    support::HarnessOptions options;
    options.service.max_rooms = 1;
    options.setUpDevice = [](engine::Device& device, int) {
      device.screen().width = kWidth;
      device.screen().height = kHeight;
      support::SetUpGame(device);
      device.LoadScene("menu");
    };
    harness_ = std::make_unique<support::Harness>(3, options);
    h().Advance(0.2);
    for (int i = 0; i < h().size(); ++i) core::profile::SetInt(D(i).prefs(), core::profile::COINS, kCoins);
  }

  support::Harness& h() { return *harness_; }
  engine::Device& D(int i) { return h().device(i); }
  engine::GameObject* Object(int i, std::string_view path) { return D(i).FindIncludingInactive(path); }
  bool Shown(int i, std::string_view path) {
    engine::GameObject* object = Object(i, path);
    return object && object->activeInHierarchy();
  }
  int Coins(int i) { return core::profile::GetInt(D(i).prefs(), core::profile::COINS); }
  std::size_t Rooms() { return h().hub().service().stats().rooms; }
  // The creations the device was refused for want of room, as its log tells them.
  int Refusals(int i) {
    int refusals = 0;
    for (const std::string& line : h().LogLines(i)) {
      if (line.find("Room creation failed: LimitReached") != std::string::npos) ++refusals;
    }
    return refusals;
  }
  std::string Log(int i) {
    std::string lines;
    for (const std::string& line : h().LogLines(i)) lines += line + "\n";
    return lines;
  }

  void Open(int i, Mode mode) {
    LevelManager::instance.GetFor(D(i))->gameMode = mode;
    D(i).LoadScene(scenes::kSoccerGameplayScene);
  }
  // Devices 0 and 1 meet in a random match, which takes the service's one room.
  void FillTheService() {
    Open(0, Mode::MULTIPLAYER);
    ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(0).inRoom(); }));
    Open(1, Mode::MULTIPLAYER);
    ASSERT_TRUE(h().AdvanceUntil([&] {
      const SoccerGameManager* first = SoccerGameManager::Instance.GetFor(D(0));
      const SoccerGameManager* second = SoccerGameManager::Instance.GetFor(D(1));
      return first && second && first->IsGameStarted && second->IsGameStarted;
    }));
    ASSERT_EQ(Rooms(), 1u);
  }
  // A finger's tap on the control at `path`.
  void Tap(int i, std::string_view path) { support::Tap(h(), i, path); }
  bool Ticking(int i) {
    const core::AudioManager* audio = core::AudioManager::instance.GetFor(D(i));
    return audio && audio->IsPlaying(core::AudioManager::PLAY_TICK);
  }
  // The shown texts of the panel that a player could not read: larger than their place or off the screen.
  std::vector<std::string> ReadingFaults(int i) {
    std::vector<std::string> faults;
    for (const engine::Text* text :
         Object(i, screen::kServiceFullPanel)->GetComponentsInChildren<engine::Text>()) {
      if (text->displayedText().empty()) continue;
      const std::string where = text->gameObject().path();
      const glm::vec2 size = text->rectTransform()->size();
      if (text->preferredHeight() > size.y + 0.5f) faults.push_back(where + " is taller than its place");
      const engine::Rect area = text->rectTransform()->screenRect();
      if (area.xMin() < 0 || area.yMin() < 0 || area.xMax() > kWidth || area.yMax() > kHeight)
        faults.push_back(where + " runs off the screen");
      if (static_cast<float>(text->fontSize) * kWidth / 720.0f < 14.0f)
        faults.push_back(where + " is too small");
    }
    return faults;
  }

 private:
  std::unique_ptr<support::Harness> harness_;
};

TEST_F(RoomLimit, ARefusedRandomMatchShowsThePanelRetriesNothingAndHomeLeadsToTheMenu) {
  FillTheService();
  Open(kLate, Mode::MULTIPLAYER);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Shown(kLate, screen::kServiceFullPanel); }, 3)) << Log(kLate);
  EXPECT_EQ(engine::ShownText(*Object(kLate, screen::kServiceFullMessage)), screen::kServiceFullText);
  EXPECT_FALSE(Ticking(kLate)) << "the searching sound stops with the search";

  // Long enough for a retry loop to exhaust the service's message allowance many times over.
  h().Advance(20);
  EXPECT_EQ(Refusals(kLate), 1) << Log(kLate);
  EXPECT_TRUE(h().client(kLate).isConnected());
  EXPECT_EQ(h().hub().service().stats().peers_closed, 0u);
  EXPECT_FALSE(Shown(kLate, screen::kDisconnectedPanel));
  EXPECT_TRUE(Shown(kLate, screen::kServiceFullPanel));

  std::filesystem::create_directories(PictureDir());
  ASSERT_EQ(engine::TakeScreenshot(D(kLate), (PictureDir() / "service_full.png").string()), std::nullopt);
  EXPECT_EQ(ReadingFaults(kLate), std::vector<std::string>{});

  // Still full: one more refusal for one tap, and the panel again.
  Tap(kLate, screen::kServiceFullTryAgain);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Refusals(kLate) == 2; }, 3)) << Log(kLate);
  h().Advance(5);
  EXPECT_EQ(Refusals(kLate), 2);
  EXPECT_TRUE(Shown(kLate, screen::kServiceFullPanel));

  // The player gives up: back in the menu, in no room, with no stake taken.
  Tap(kLate, screen::kServiceFullHome);
  h().Advance(0.2);
  EXPECT_EQ(D(kLate).activeSceneName(), "menu");
  EXPECT_FALSE(h().client(kLate).inRoom());
  EXPECT_FALSE(Ticking(kLate));
  EXPECT_EQ(Coins(kLate), kCoins);
}

TEST_F(RoomLimit, ARefusedPrivateRoomIsTheServiceFullNotABadCodeAndTryAgainMakesOneOnceThereIsRoom) {
  FillTheService();
  Open(kLate, Mode::CREATE_ROOM);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Shown(kLate, screen::kServiceFullPanel); }, 3)) << Log(kLate);
  EXPECT_FALSE(Shown(kLate, screen::kJoinFailedPanel));
  EXPECT_FALSE(Shown(kLate, screen::kRoomCodePanel));
  h().Advance(10);
  EXPECT_TRUE(h().client(kLate).isConnected());
  EXPECT_FALSE(Shown(kLate, screen::kJoinFailedPanel));
  EXPECT_EQ(Rooms(), 1u);

  // The match ends and its room goes. The creator's next try makes a room under a code, rather than
  // looking for the one that was refused.
  for (int i : {0, 1}) h().client(i).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Rooms() == 0; }, 3));
  Tap(kLate, screen::kServiceFullTryAgain);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Shown(kLate, screen::kRoomCodePanel); }, 3)) << Log(kLate);
  EXPECT_TRUE(h().client(kLate).inRoom());
  EXPECT_FALSE(Shown(kLate, screen::kServiceFullPanel));
  EXPECT_FALSE(Shown(kLate, screen::kJoinFailedPanel));
  EXPECT_TRUE(Ticking(kLate)) << "searching again";
}

TEST_F(RoomLimit, ACreationFailedForAnyOtherCauseIsRetriedAtOnce) {
  LevelManager::instance.GetFor(D(kLate))->gameMode = Mode::MULTIPLAYER;
  D(kLate).LoadScene(scenes::kSoccerGameplayScene);
  h().Advance(1.0 / 60.0);
  NetworkRoomManager* rooms = D(kLate).FindObjectOfType<NetworkRoomManager>();
  ASSERT_NE(rooms, nullptr);
  // Connected, with no room asked for yet.
  rooms->connecToGameServer = false;
  ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(kLate).isConnectedAndReady(); }));
  h().Advance(0.5);
  ASSERT_FALSE(h().client(kLate).inRoom());
  // The service never clashes with a name it draws itself, so the clash arrives as the report alone; the
  // retry it causes goes to the real service.
  {
    engine::DeviceScope scope(D(kLate));
    rooms->OnCreateRoomFailed(engine::net::JoinError::kNameExists, "NameExists");
  }
  ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(kLate).inRoom(); }, 3)) << Log(kLate);
  EXPECT_TRUE(h().Logged(kLate, "Room creation failed: NameExists"));
  EXPECT_FALSE(Shown(kLate, screen::kServiceFullPanel));
  EXPECT_TRUE(Shown(kLate, screen::kSearchingPanel));
}

}  // namespace
}  // namespace match::testing
