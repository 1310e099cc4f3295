// The small components on the discs, the ball and the goals, on the real scene: the stop test, the moves
// to a target, the goal triggers, the ball's shadow and the contact sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "match/fake_shadow_handler.h"
#include "match/player_animator.h"
#include "match/player_stop_detector.h"
#include "pitch_fixture.h"
#include "scenes/pitch_tuning.h"

namespace match::testing {
namespace {

namespace pitch = scenes::pitch;
using core::PlayerType;

// Counts exact matches of the whole name, so a sound that was not started gives 0.
int Count(const std::vector<std::string>& sounds, std::string_view name) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
}

// ---- the stop test

struct Motion {
  // The name becomes the suffix of the generated test's name, so it has to be unique within the
  // suite and limited to characters that gtest accepts there.
  const char* name;
  glm::vec3 velocity;
  glm::vec3 spin;
  bool stopped;
};

using StopTest = PitchTestWithParam<Motion>;

// The detector is asked three times: with the formation at rest, right after one disc gets the
// row's velocities, and after three seconds. The first check matters because the call without
// arguments looks at more than this disc, and another moving body would spoil the result.
TEST_P(StopTest, CountsABodyAsStoppedOnlyAtExactlyZero) {
  const Motion& motion = GetParam();
  ASSERT_TRUE(PlayerStopDetector::AllStoppedMoving(p().controller().pucks)) << "the formation is at rest";
  engine::Rigidbody& disc = p().Body(4);
  {
    engine::DeviceScope scope(p().device);
    disc.SetVelocity(motion.velocity);
    disc.SetAngularVelocity(motion.spin);
    // Asked before the device advances, so the answer rests on exactly the velocities set above,
    // before friction or a contact could change them.
    EXPECT_EQ(PlayerStopDetector::AllStoppedMoving(), motion.stopped);
  }
  // Whatever moved comes to rest again, exactly.
  p().device.Advance(3.0);
  engine::DeviceScope scope(p().device);
  EXPECT_TRUE(PlayerStopDetector::AllStoppedMoving());
}

// Spin alone must count as movement, and so must a speed of 0.001, which a test with a looser
// tolerance would round down to rest.
INSTANTIATE_TEST_SUITE_P(Pitch, StopTest,
                         ::testing::Values(Motion{"AtRest", {}, {}, true},
                                           Motion{"SpinningOnTheSpot", {}, {0, 2.0f, 0}, false},
                                           Motion{"CreepingSlowly", {0, 0, 0.001f}, {}, false},
                                           Motion{"SlidingAndSpinning", {1, 0, 0}, {0, -1, 0}, false}),
                         [](const ::testing::TestParamInfo<Motion>& motion) { return motion.param.name; });

TEST_F(PitchTest, StopTestIgnoresEntriesWithoutANetworkView) {
  // This is a copy of the list, so dropping the views here leaves the controller's own entries
  // complete for the last check.
  std::vector<core::Puck> registry = p().controller().pucks;
  registry[0].netView.reset();
  registry[2].netView.reset();
  engine::DeviceScope scope(p().device);
  p().Body(0).SetVelocity({0, 0, 1});
  p().Body(2).SetAngularVelocity({0, 1, 0});
  EXPECT_TRUE(PlayerStopDetector::AllStoppedMoving(registry));
  // The same two bodies still move, one sliding and one spinning, but here their entries have
  // views. This shows that the missing views, not the motion, decided the result above.
  EXPECT_FALSE(PlayerStopDetector::AllStoppedMoving(p().controller().pucks));
}

TEST_F(PitchTest, StopWatchEndsWhenEveryBodyHasStopped) {
  auto* watch = p().Body(6).gameObject().GetComponent<PlayerStopDetector>();
  ASSERT_NE(watch, nullptr);
  {
    engine::DeviceScope scope(p().device);
    watch->PlayerIsMoving();
  }
  p().Kick(p().Body(6), {0, 0, -400});  // the opponent's shot, simulated here as well
  p().device.Advance(0.5);
  EXPECT_TRUE(watch->isMoving) << "still watching while the shot runs";
  // Checked in mid-shot so that the same check at the end proves the call was scheduled by the
  // stop and not earlier.
  EXPECT_FALSE(p().controller().IsInvoking("WaitingForOpponent"));
  ASSERT_TRUE(p().device.catalog().HasScene("soccergameplay"));
  // Goes frame by frame to halt on the first frame after the watch ends. The cap of 600 frames
  // turns a watch that never ends into a failed expectation instead of a hang.
  for (int i = 0; i < 600 && watch->isMoving; ++i) p().device.Tick(kFrame);
  EXPECT_FALSE(watch->isMoving);
  engine::DeviceScope scope(p().device);
  EXPECT_TRUE(PlayerStopDetector::AllStoppedMoving());
  EXPECT_TRUE(p().controller().IsInvoking("WaitingForOpponent")) << "the waiting banner is scheduled";
}

// ---- moves to a target

struct Move {
  const char* name;
  bool home;            // AnimatePlayer; otherwise SyncPuck
  bool startKinematic;  // the body's state when the move begins
  // The expected duration of the move in seconds, compared with the animator's own end duration
  // and with the time counted in frames.
  float length;
};

using MoveToTarget = PitchTestWithParam<Move>;

TEST_P(MoveToTarget, LandsExactlyAndEndsNonKinematicOneFrameLater) {
  const Move& move = GetParam();
  engine::Rigidbody& disc = p().Body(3);
  auto* animator = disc.gameObject().GetComponent<PlayerAnimator>();
  ASSERT_NE(animator, nullptr);
  // The target keeps the disc's own height, so the move is purely horizontal and the disc is
  // neither lifted nor pushed into the ground when it becomes dynamic again.
  const glm::vec3 target(-3.1f, disc.position().y, 1.7f);
  const glm::quat turned = glm::angleAxis(0.8f, glm::vec3(0, 1, 0)) * disc.rotation();
  {
    engine::DeviceScope scope(p().device);
    disc.isKinematic = move.startKinematic;
    // Starts with a real velocity, otherwise the later check that the move zeroes it would prove
    // nothing.
    disc.SetVelocity({2, 0, 0});
    if (move.home) {
      animator->AnimatePlayer(target);
    } else {
      animator->SyncPuck(target, turned, false);
      // A quaternion and its negative describe the same rotation, so the absolute dot product is
      // compared with 1 and the sign is ignored.
      EXPECT_NEAR(std::abs(glm::dot(disc.transform().rotation(), turned)), 1.0f, 1e-6f)
          << "the rotation is taken at once";
    }
  }
  EXPECT_FLOAT_EQ(animator->animateStrikerEndDuration, move.length);
  // By row: the move home turns a dynamic body kinematic, the correction of a dynamic body leaves
  // it dynamic, and the correction of a kinematic body leaves it kinematic while it runs.
  EXPECT_EQ(disc.isKinematic, move.home || move.startKinematic) << "only the move home makes it kinematic";
  EXPECT_EQ(disc.velocity(), glm::vec3(0.0f)) << "its velocities are zeroed";

  // Until the frame on which the fraction of the move reaches 1.
  int frames = 0;
  // The duration is read before each tick, so the loop leaves right after the tick that reaches
  // the full length. The flag is therefore also expected to be set on that landing frame.
  while (animator->animateStrikerDuration < move.length && frames < 400) {
    p().device.Tick(kFrame);
    ++frames;
    EXPECT_TRUE(animator->animateStriker);
  }
  // Time advances in whole frames and can overshoot the length, hence the tolerance of two frames.
  EXPECT_NEAR(frames * kFrame, move.length, 2 * kFrame);
  EXPECT_EQ(disc.transform().position(), target) << "lands exactly on the target";
  EXPECT_TRUE(animator->animateStriker) << "still running on the landing frame";

  p().device.Tick(kFrame);
  EXPECT_FALSE(animator->animateStriker) << "ends one frame after landing";
  // Holds for the row that began kinematic too: the end of a move does not restore the earlier
  // state, it makes the body dynamic.
  EXPECT_FALSE(disc.isKinematic);
  p().device.Advance(0.5);
  // The body has been simulated as dynamic for half a second by now, so a small tolerance replaces
  // the exact comparison used on landing.
  EXPECT_NEAR(glm::length(disc.position() - target), 0.0f, 1e-3f) << "and rests where it landed";
}

INSTANTIATE_TEST_SUITE_P(Pitch, MoveToTarget,
                         ::testing::Values(Move{"HomeAfterAGoal", true, false,
                                                PlayerAnimator::ANIMATE_PLAYER_DURATION},
                                           Move{"CorrectionOfADynamicBody", false, false,
                                                PlayerAnimator::PLAYER_SYNCHING_ANIMATION_DURATION},
                                           Move{"CorrectionOfAKinematicBody", false, true,
                                                PlayerAnimator::PLAYER_SYNCHING_ANIMATION_DURATION}),
                         [](const ::testing::TestParamInfo<Move>& m) { return m.param.name; });

// ---- goals

struct Goal {
  const char* name;
  float end;             // the goal the ball is sent into: -1 the first player's, +1 the second's
  PlayerType localSide;  // the device's side
  bool alreadyGoaled;    // a goal of the same shot is already recorded
  bool playing;          // this device runs the turn
  // Goals are counted from this device's point of view. A ball into the end at -1 gives 0 and 1
  // when the first player is local, but 1 and 0 when the second player is.
  int playerGoals;       // expected after the shot
  int opponentGoals;
};

using GoalTrigger = PitchTestWithParam<Goal>;

TEST_P(GoalTrigger, ReportsTheBallOncePerShot) {
  const Goal& goal = GetParam();
  SoccerGameManager& controller = p().controller();
  controller.playerType = goal.localSide;
  controller.isGoaled = goal.alreadyGoaled;
  controller.isPlayingPlayer = goal.playing;
  // Starts with the side opposite to the expected defender, so a trigger that reports nothing
  // cannot pass by chance. For an end of +1 it starts as the first player and must become the
  // second.
  const PlayerType before = goal.end < 0 ? PlayerType::SECONDPLAYER : PlayerType::FIRSTPLAYER;
  controller.goalPostType = before;

  // A ball sent into the goal past the keeper, slanting, so it meets the net and a side of the goal.
  p().Place(p().Ball(), {1.0f, pitch::kBallRadius, goal.end * 5.5f}, {-0.3f, 0, goal.end * 7.0f});
  p().device.Advance(3.0);
  const glm::vec3 at = p().Ball().position();
  // The ball's centre must lie more than a radius beyond the goal line, so the whole ball is in.
  // Without this, the rows expecting no goal would also pass on a shot that missed.
  ASSERT_GT(std::abs(at.z), pitch::kHalfLength + pitch::kBallRadius) << "the ball ended in the net";

  const PlayerType defender = goal.end < 0 ? PlayerType::FIRSTPLAYER : PlayerType::SECONDPLAYER;
  // A device that does not run the turn still records whose goal was hit, although its score and
  // its goal flag stay unchanged. Only a goal already recorded keeps the old value.
  EXPECT_EQ(controller.goalPostType, goal.alreadyGoaled ? before : defender);
  EXPECT_EQ(controller.playerScore, goal.playerGoals);
  EXPECT_EQ(controller.opponentScore, goal.opponentGoals);
  EXPECT_EQ(controller.isGoaled, goal.alreadyGoaled || goal.playing);
  // The sum is 0 or 1 in each row, so both sounds are expected exactly once with a counted goal
  // and not at all without one.
  const int goals = goal.playerGoals + goal.opponentGoals;
  const std::vector<std::string> sounds = p().StartedSounds();
  EXPECT_EQ(Count(sounds, "goaled"), goals);
  EXPECT_EQ(Count(sounds, "whistle_slow"), goals);
}

INSTANTIATE_TEST_SUITE_P(
    Pitch, GoalTrigger,
    ::testing::Values(Goal{"IntoTheOpponentsGoal", 1, PlayerType::FIRSTPLAYER, false, true, 1, 0},
                      Goal{"OwnGoal", -1, PlayerType::FIRSTPLAYER, false, true, 0, 1},
                      Goal{"SecondPlayersOwnGoal", 1, PlayerType::SECONDPLAYER, false, true, 0, 1},
                      Goal{"SecondPlayerScores", -1, PlayerType::SECONDPLAYER, false, true, 1, 0},
                      Goal{"GoalOfTheShotAlreadyRecorded", 1, PlayerType::FIRSTPLAYER, true, true, 0, 0},
                      Goal{"DeviceThatDoesNotRunTheTurn", 1, PlayerType::FIRSTPLAYER, false, false, 0, 0}),
    [](const ::testing::TestParamInfo<Goal>& g) { return g.param.name; });

TEST_F(PitchTest, ADiscInTheGoalIsNoGoal) {
  engine::Rigidbody& disc = p().Body(3);
  // Half the disc's height puts its centre where it lies flat on the ground, and the speed along z
  // carries it towards the goal at the positive end.
  p().Place(disc, {0.2f, pitch::kDiscHeight * 0.5f, 6.0f}, {0, 0, 8.0f});
  p().device.Advance(2.0);
  EXPECT_FALSE(p().controller().isGoaled);
  EXPECT_EQ(p().controller().playerScore + p().controller().opponentScore, 0);
}

// ---- the ball's shadow

TEST_F(PitchTest, ShadowFollowsTheBallAtItsOffsetAndTurnsForTheSecondPlayer) {
  FakeShadowHandler* shadow = p().controller().ballShadowHandler.get();
  ASSERT_NE(shadow, nullptr);
  p().Place(p().Ball(), {2.0f, pitch::kBallRadius, -1.0f}, {1.5f, 0, 2.0f});
  for (int i = 0; i < 20; ++i) {
    p().Step();
    // The shadow moves at the start of each step, so it shows where the ball was one step earlier.
    const glm::vec3 expected = p().Ball().position() - p().Ball().velocity() * static_cast<float>(kStep);
    // The previous position is rebuilt as position minus velocity times one step. Friction changes
    // the velocity within a step, so this is approximate and needs the 0.02 margin.
    EXPECT_NEAR(glm::length(shadow->transform().position() - (expected + pitch::kShadowOffset)), 0.0f, 0.02f);
  }
  // Taken by value before the reversal, because the call changes the handler's own offset.
  const glm::vec3 offset = shadow->offset;
  {
    engine::DeviceScope scope(p().device);
    shadow->ReverseShadow();
  }
  // Negating x and z while keeping y is a half turn about the vertical axis, so the shadow keeps
  // its height and falls on the opposite side.
  EXPECT_EQ(shadow->offset, glm::vec3(-offset.x, offset.y, -offset.z));
  p().device.Advance(2.0);
  // After two seconds the ball is expected to lie still, so the lag of one step vanishes and a
  // much tighter tolerance holds without the velocity correction.
  EXPECT_NEAR(glm::length(shadow->transform().position() - (p().Ball().position() + shadow->offset)), 0.0f,
              1e-4f);
}

// ---- contact sounds

TEST_F(PitchTest, ADiscKnockingAnotherKnocksAndAMovingBodyKicksTheBall) {
  // Forward 3 into its neighbour 4, across.
  p().Kick(p().Body(3), {250, 0, 0});
  p().device.Advance(1.5);
  std::vector<std::string> sounds = p().StartedSounds();
  // At least one, since the discs may touch again while they settle.
  EXPECT_GE(Count(sounds, "hit_piller"), 1) << "disc on disc";
  EXPECT_EQ(Count(sounds, "kick"), 0) << "the ball was not touched";

  // Forward 4 straight at the ball.
  engine::Rigidbody& forward = p().Body(4);
  // The two centres can differ in height, so the vertical part is removed after normalizing. The
  // push stays level and is at most 400 strong.
  p().Kick(forward, glm::normalize(p().Ball().position() - forward.position()) * glm::vec3(1, 0, 1) * 400.0f);
  p().device.Advance(1.5);
  sounds = p().StartedSounds();
  EXPECT_EQ(Count(sounds, "kick"), 1);
}

TEST_F(PitchTest, TheBallMeetingOnlyBoardsIsSilentButAPostKnocks) {
  // Along the side board: the ball grazes it and rests, touching no body.
  p().Place(p().Ball(), {4.6f, pitch::kBallRadius, 0.5f}, {2.0f, 0, 0.5f});
  p().device.Advance(2.0);
  std::vector<std::string> sounds = p().StartedSounds();
  EXPECT_EQ(Count(sounds, "kick"), 0);
  EXPECT_EQ(Count(sounds, "hit_piller"), 0);
  // Straight at a post.
  p().Place(p().Ball(), {pitch::kGoalHalfWidth, pitch::kBallRadius, 5.5f}, {0, 0, 5.0f});
  p().device.Advance(1.0);
  sounds = p().StartedSounds();
  EXPECT_GE(Count(sounds, "hit_piller"), 1);
  // A post makes the same sound as disc on disc, and the ball being involved is not enough for a
  // kick.
  EXPECT_EQ(Count(sounds, "kick"), 0);
}

}  // namespace
}  // namespace match::testing
