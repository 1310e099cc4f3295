// The shared turn clock: two devices with different latencies agree on the remaining time, and each
// gets the end of a turn's time reported once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/multiplayer.h"
#include "support/harness.h"

namespace {

using engine::net::RoomOptions;
using engine::net::TurnManager;
using engine::net::TurnManagerCallbacks;
using support::Harness;

// Sits next to the turn manager, as the match controller does, and counts its reports.
struct TurnListener : engine::Component, TurnManagerCallbacks {
  std::vector<int> begun;
  std::vector<int> ended;
  std::vector<double> endedAt;
  void OnTurnBegins(int turn) override { begun.push_back(turn); }
  void OnTurnTimeEnds(int turn) override {
    ended.push_back(turn);
    endedAt.push_back(time().time);
  }
};

struct Clock {
  TurnManager* manager;
  TurnListener* listener;
};

Clock AddClock(engine::Device& device, float duration) {
  engine::GameObject& controller = device.CreateGameObject("Controller");
  TurnListener& listener = controller.AddComponent<TurnListener>();
  TurnManager& manager = controller.AddComponent<TurnManager>();
  manager.turnDuration = duration;
  return {&manager, &listener};
}

struct MultiplayerTurnsOnTwoClocks : ::testing::Test {
  void SetUp() override {
    // A near device and a far one whose latency jitters.
    rooms::memory::LinkSettings near;
    near.latency = std::chrono::milliseconds(8);
    rooms::memory::LinkSettings far;
    far.latency = std::chrono::milliseconds(90);
    far.jitter = std::chrono::milliseconds(40);
    harness.SetLink(0, near);
    harness.SetLink(1, far);
    RoomOptions options;
    options.maxPlayers = 2;
    ASSERT_TRUE(harness.MeetInRoom("turns", options));
    // Long enough for the round trips of the first pings to come in, as before a match begins.
    harness.Advance(2.0);
    a = AddClock(harness.device(0), 30.0f);
    b = AddClock(harness.device(1), 30.0f);
  }
  Harness harness{2};
  Clock a{};
  Clock b{};
};

TEST_F(MultiplayerTurnsOnTwoClocks, BothDevicesAgreeOnTheRemainingTimeAndEachReportsTheEndOnce) {
  EXPECT_EQ(a.manager->turn(), 0);
  EXPECT_EQ(a.manager->remainingSecondsInTurn(), 0.0f);

  // The far device begins the turn, as the playing device does.
  b.manager->BeginTurn();
  EXPECT_EQ(b.manager->turn(), 1) << "the turn number goes up here at once";
  ASSERT_TRUE(harness.AdvanceUntil([&] { return a.manager->turn() == 1; }));
  harness.Advance(0.5);  // the service's stamp has come back to the far device too
  EXPECT_EQ(a.listener->begun, std::vector<int>{1});
  EXPECT_EQ(b.listener->begun, std::vector<int>{1});

  // Sampled through the turn, the two clocks never differ by 50 ms.
  float worst = 0;
  while (a.manager->remainingSecondsInTurn() > 0.5f) {
    const float ra = a.manager->remainingSecondsInTurn();
    const float rb = b.manager->remainingSecondsInTurn();
    worst = std::max(worst, std::abs(ra - rb));
    EXPECT_NEAR(ra + a.manager->elapsedTimeInTurn(), 30.0f, 1e-3f);
    harness.Advance(0.25);
  }
  EXPECT_LT(worst, 0.05f);
  EXPECT_GT(a.manager->remainingSecondsInTurn(), 0.0f);
  EXPECT_TRUE(a.listener->ended.empty());

  harness.Advance(1.0);
  EXPECT_TRUE(a.manager->isOver());
  EXPECT_TRUE(b.manager->isOver());
  EXPECT_EQ(a.listener->ended, std::vector<int>{1});
  EXPECT_EQ(b.listener->ended, std::vector<int>{1});
  ASSERT_EQ(a.listener->endedAt.size(), 1u);
  EXPECT_NEAR(a.listener->endedAt[0], b.listener->endedAt[0], 0.05) << "at the same moment on both";
  harness.Advance(5.0);
  EXPECT_EQ(a.listener->ended.size(), 1u) << "once per turn";
  EXPECT_EQ(b.listener->ended.size(), 1u);

  // The next turn, begun by the other device, is reported once more on each.
  a.manager->BeginTurn();
  harness.Advance(31.0);
  EXPECT_EQ(a.listener->begun, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.listener->begun, (std::vector<int>{1, 2}));
  EXPECT_EQ(a.listener->ended, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.listener->ended, (std::vector<int>{1, 2}));
}

TEST_F(MultiplayerTurnsOnTwoClocks, ATurnHandedOnBeforeItsTimeRunsOutIsNotReportedAsTimedOut) {
  a.manager->BeginTurn();
  harness.Advance(10.0);
  b.manager->BeginTurn();  // the shot settled and the other player's turn began
  harness.Advance(35.0);
  EXPECT_EQ(a.listener->ended, std::vector<int>{2});
  EXPECT_EQ(b.listener->ended, std::vector<int>{2});
}

TEST(MultiplayerTurns, ADeviceThatDropsAndRejoinsDoesNotReportTheSameTurnTwice) {
  Harness harness(2);
  RoomOptions options;
  options.maxPlayers = 2;
  options.playerTtlMs = 60000;
  ASSERT_TRUE(harness.MeetInRoom("again", options));
  Clock a = AddClock(harness.device(0), 5.0f);
  Clock b = AddClock(harness.device(1), 5.0f);
  a.manager->BeginTurn();
  harness.Advance(1.0);
  EXPECT_EQ(b.listener->begun, std::vector<int>{1});

  harness.client(1).Disconnect();
  harness.Advance(1.0);
  ASSERT_TRUE(harness.client(1).ReconnectAndRejoin());
  ASSERT_TRUE(harness.AdvanceUntil([&] { return harness.client(1).inRoom(); }));
  harness.Advance(5.0);
  EXPECT_EQ(b.listener->begun, std::vector<int>{1});
  EXPECT_EQ(b.listener->ended, std::vector<int>{1});
  EXPECT_EQ(a.listener->ended, std::vector<int>{1});
}

TEST(MultiplayerTurns, OfflineTheClockRunsOnTheDeviceAlone) {
  Harness harness(1);
  ASSERT_TRUE(harness.client(0).SetOfflineMode(true));
  ASSERT_TRUE(harness.client(0).CreateRoom("practice"));
  Clock clock = AddClock(harness.device(0), 2.0f);
  clock.manager->BeginTurn();
  harness.Advance(1.0);
  EXPECT_NEAR(clock.manager->remainingSecondsInTurn(), 1.0f, 0.02f);
  harness.Advance(1.5);
  EXPECT_EQ(clock.listener->ended, std::vector<int>{1});
}

}  // namespace
