// A "player" that waits in a visible random room and never begins the match held a real player there
// until the deadline; one that left a second after each joiner handed every joiner a win, and its XP,
// for a match that never began. The joiner now gives the room's master a few seconds to begin, then
// leaves and searches again, and a departure before the first kick pays nobody anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/network_room_manager.h"
#include "match/soccer_game_manager.h"
#include "platform/audio.h"
#include "platform/multiplayer.h"
#include "support/game_device.h"
#include "support/harness.h"

namespace match::testing {
namespace {

using core::LevelManager;
using Mode = LevelManager::GameMode;

constexpr int kSquatter = 0;  // a bare room client: no match scene, it never begins anything
constexpr int kJoiner = 1;
constexpr int kOther = 2;
constexpr int kCoins = 5000;

class Squatter : public ::testing::Test {
 protected:
  void SetUp() override {
    support::HarnessOptions options;
    options.setUpDevice = [](engine::Device& device, int) {
      support::SetUpGame(device);
      device.LoadScene("menu");
    };
    harness_ = std::make_unique<support::Harness>(3, options);
    h().Advance(0.2);
    for (int i = 0; i < h().size(); ++i) core::profile::SetInt(D(i).prefs(), core::profile::COINS, kCoins);
    // The squatter waits in a random room of the game's kind, as a searching player would.
    engine::net::NetworkClient& squatter = h().client(kSquatter);
    ASSERT_TRUE(squatter.ConnectUsingSettings());
    ASSERT_TRUE(h().AdvanceUntil([&] { return squatter.isConnectedAndReady(); }));
    engine::net::RoomOptions room;
    room.maxPlayers = 2;
    ASSERT_TRUE(squatter.JoinRandomOrCreateRoom(2, room));
    ASSERT_TRUE(h().AdvanceUntil([&] { return squatter.inRoom(); }));
  }

  support::Harness& h() { return *harness_; }
  engine::Device& D(int i) { return h().device(i); }
  SoccerGameManager* Controller(int i) { return SoccerGameManager::Instance.GetFor(D(i)); }
  bool Started(int i) { return Controller(i) && Controller(i)->IsGameStarted; }
  int Profile(int i, const core::profile::IntKey& key) { return core::profile::GetInt(D(i).prefs(), key); }
  std::string SquattersRoom() { return h().client(kSquatter).currentRoom()->name(); }
  std::string RoomOf(int i) {
    const engine::net::Room* room = h().client(i).currentRoom();
    return room ? room->name() : "";
  }
  void Open(int i) {
    LevelManager::instance.GetFor(D(i))->gameMode = Mode::MULTIPLAYER;
    D(i).LoadScene("soccergameplay");
  }

 private:
  std::unique_ptr<support::Harness> harness_;
};

TEST_F(Squatter, AJoinerLeavesARoomWhoseMatchNeverBeginsAndMeetsSomeoneElse) {
  const std::string held = SquattersRoom();
  Open(kJoiner);
  ASSERT_TRUE(h().AdvanceUntil([&] { return RoomOf(kJoiner) == held; }, 3));
  // Within the grace the joiner waits, as for any master that is a moment slow.
  h().Advance(NetworkRoomManager::MATCH_START_TIMEOUT - 1);
  EXPECT_EQ(RoomOf(kJoiner), held);
  ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(kJoiner).inRoom() && RoomOf(kJoiner) != held; }, 3));
  EXPECT_TRUE(h().Logged(kJoiner, "Searching again: the room's master did not begin the match"));

  // The next player to search meets the joiner in the joiner's new room, and their match begins.
  Open(kOther);
  ASSERT_TRUE(h().AdvanceUntil([&] { return Started(kJoiner) && Started(kOther); }, 5));
  EXPECT_EQ(RoomOf(kOther), RoomOf(kJoiner));
  EXPECT_EQ(Profile(kJoiner, core::profile::XP), 0);
}

TEST_F(Squatter, AMasterThatLeavesBeforeTheFirstKickPaysNobody) {
  const std::string held = SquattersRoom();
  Open(kJoiner);
  ASSERT_TRUE(h().AdvanceUntil([&] { return RoomOf(kJoiner) == held; }, 3));
  h().Advance(1.0);
  h().client(kSquatter).LeaveRoom(false);
  ASSERT_TRUE(h().AdvanceUntil([&] { return h().client(kJoiner).inRoom() && RoomOf(kJoiner) != held; }, 5));
  h().Advance(2.0);
  EXPECT_FALSE(Controller(kJoiner)->isGameOver) << "no win for a match that never began";
  EXPECT_EQ(Profile(kJoiner, core::profile::XP), 0);
  EXPECT_EQ(Profile(kJoiner, core::profile::COINS), kCoins);
  EXPECT_TRUE(h().Logged(kJoiner, "Searching again: the opponent left before the match began"));
}

}  // namespace
}  // namespace match::testing
