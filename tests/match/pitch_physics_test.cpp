// The pitch's physical tuning on the real scene: strong shots come to an exact stop, nothing leaves the
// pitch, the goal-mouth volumes push discs out and the goal triggers report the ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include "match/slide_path.h"
#include "match/trajectory_script.h"
#include "pitch_fixture.h"
#include "scenes/pitch_tuning.h"

namespace match::testing {
namespace {

namespace pitch = scenes::pitch;

// The strongest kick the shot gives: a pull clamped to 1.5 units (its horizontal part for a disc whose
// centre is at the disc's half height), times the shooting power, times 50, as a force for one step.
float StrongestKick() {
  const float h = pitch::kDiscHeight * 0.5f;
  return std::sqrt(1.5f * 1.5f - h * h) * pitch::kShootingPower * 50.0f;
}

bool EveryBodyExactlyStill(PitchDevice& device) {
  for (engine::Rigidbody* body : device.Bodies()) {
    if (body->velocity() != glm::vec3(0.0f) || body->angularVelocity() != glm::vec3(0.0f)) return false;
  }
  return true;
}

struct Shot {
  const char* name;
  std::size_t disc;  // registry index
  glm::vec3 aim;     // towards, in world space; or a direction when `atBall` is false
  bool atBall;
};

using StrongShot = PitchTestWithParam<Shot>;

TEST_P(StrongShot, ComesToAnExactStopWithinFiveSeconds) {
  const Shot& shot = GetParam();
  ASSERT_TRUE(EveryBodyExactlyStill(p())) << "the formation rests before the shot";
  engine::Rigidbody& disc = p().Body(shot.disc);
  const glm::vec3 from = disc.position();
  glm::vec3 direction = shot.atBall ? p().Ball().position() - from : shot.aim;
  direction.y = 0;
  p().Kick(disc, glm::normalize(direction) * StrongestKick());

  double seconds = 0;
  float fastest = 0;
  bool ballMoved = false;
  const glm::vec3 ballStart = p().Ball().position();
  while (seconds < 5.0) {
    p().device.Tick(kFrame);
    seconds += kFrame;
    for (engine::Rigidbody* body : p().Bodies()) fastest = std::max(fastest, glm::length(body->velocity()));
    if (seconds > 0.1 && EveryBodyExactlyStill(p())) break;
  }
  EXPECT_GT(fastest, 10.0f) << "a strong shot is fast";
  ballMoved = glm::length(p().Ball().position() - ballStart) > 0.5f;
  if (shot.atBall) {
    EXPECT_TRUE(ballMoved) << "the shot aimed at the ball hits it";
  }
  EXPECT_TRUE(EveryBodyExactlyStill(p())) << shot.name << ": still moving after " << seconds << " s";
  for (engine::Rigidbody* body : p().Bodies()) {
    EXPECT_TRUE(body->IsSleeping()) << body->gameObject().name << " is at rest by being asleep";
  }
}

INSTANTIATE_TEST_SUITE_P(Pitch, StrongShot,
                         ::testing::Values(Shot{"forward at the ball", 3, {}, true},
                                           Shot{"other forward at the ball", 4, {}, true},
                                           Shot{"keeper up the pitch", 0, {0.05f, 0, 1}, false},
                                           Shot{
                                               "defender across into the side board", 1, {1, 0, 0.1f}, false},
                                           Shot{"defender into the corner", 2, {1, 0, -1}, false},
                                           Shot{"opponent's keeper at the ball", 5, {}, true}),
                         [](const ::testing::TestParamInfo<Shot>& shotInfo) {
                           std::string name = shotInfo.param.name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// A shot ten times the strongest the game gives, into boards, corner boards and posts: every body stays on
// the pitch or in a goal.
using PitchBounds = PitchTest;

TEST_F(PitchBounds, NothingLeavesThePitchEvenAtTenTimesTheStrongestShot) {
  const glm::vec3 directions[] = {{1, 0, 0}, {-1, 0, 0.02f}, {0.02f, 0, 1}, {0.3f, 0, -1},
                                  {1, 0, 1}, {-1, 0, -1},    {-0.6f, 0, 1}, {-1, 0, -0.2f}};
  // Where a body's centre can be: inside the boards, or in a goal, with a hair for the contact margin.
  const float xLimit = pitch::kHalfWidth;
  const float zLimit = pitch::kHalfLength + pitch::kGoalDepth;
  for (std::size_t disc : {std::size_t{0}, std::size_t{3}, std::size_t{7}}) {
    for (const glm::vec3& direction : directions) {
      p().LoadAndCreate();
      p().Kick(p().Body(disc), glm::normalize(direction) * StrongestKick() * 10.0f);
      for (int frame = 0; frame < 120; ++frame) {
        p().device.Tick(kFrame);
        for (engine::Rigidbody* body : p().Bodies()) {
          const glm::vec3 at = body->position();
          ASSERT_LT(std::abs(at.x), xLimit) << body->gameObject().name << " left across, frame " << frame;
          ASSERT_LT(std::abs(at.z), zLimit) << body->gameObject().name << " left along, frame " << frame;
          // Nor behind the boards that round the corners off (the goals lie beside them).
          if (std::abs(at.x) > pitch::kGoalHalfWidth + pitch::kPostRadius) {
            ASSERT_GT(match::pitch::InsideCornerBoards(at.x, at.z), 0.0f)
                << body->gameObject().name << " went through a corner board at " << at.x << ", " << at.z
                << ", frame " << frame;
          }
          ASSERT_GT(at.y, 0.0f) << body->gameObject().name << " sank through the grass";
          // Clearing a board takes a centre higher than the board by the body's size.
          ASSERT_LT(at.y, pitch::kWallHeight + pitch::kBallRadius)
              << body->gameObject().name << " jumped over the boards";
        }
      }
    }
  }
}

// A ball put back on the centre spot while a disc lies there (the rule for a ball that ended off the
// pitch) lands on the disc. It must still come to rest there: a ball wedged between the disc and the lid
// over the pitch kept both awake for ever, and the shot never ended.
TEST_F(PitchBounds, ABallPutDownOnADiscComesToRestOnIt) {
  p().Place(p().Body(8), {-0.25f, pitch::kDiscHeight * 0.5f, -0.19f});
  p().device.Advance(1.0);
  p().Place(p().Ball(), {0.0f, pitch::kBallRadius, 0.0f});
  p().device.Advance(2.0);
  EXPECT_TRUE(EveryBodyExactlyStill(p()));
  EXPECT_NEAR(p().Body(8).position().y, pitch::kDiscHeight * 0.5f, 0.01f) << "the disc stands on the grass";
}

// A disc sent along the planner's model of the slide passes the point it was aimed at: the pitch's
// friction bends a slanted shot towards the pitch's length or width, and a disc sent straight at a point
// six or seven units away misses it by a quarter of a unit or more.
struct AimedRun {
  const char* name;
  std::size_t disc;
  glm::vec3 target;
};

using SlideAiming = PitchTestWithParam<AimedRun>;

TEST_P(SlideAiming, ADiscSentAlongTheModelPassesItsPoint) {
  const AimedRun& run = GetParam();
  const float speed =
      1.45f * pitch::kShootingPower * trajectoryScript::KICK_MULTIPLIER * kStep / pitch::kDiscMass;
  const float gravity = 9.81f;
  const SlideModel model{0.5f * (pitch::kDiscFriction + pitch::kGrassFriction) * gravity, pitch::kDiscDrag};
  // The ball out of the way.
  p().Place(p().Ball(), {-4.2f, pitch::kBallRadius, -6.0f});
  p().device.Advance(0.5);
  engine::Rigidbody& disc = p().Body(run.disc);
  const glm::vec3 from = disc.position();
  const std::optional<SlideAim> aim = AimThrough(model, speed, from, run.target);
  ASSERT_TRUE(aim.has_value());
  const auto miss = [&](const glm::vec3& direction) {
    p().LoadAndCreate();
    p().Place(p().Ball(), {-4.2f, pitch::kBallRadius, -6.0f});
    p().device.Advance(0.5);
    engine::Rigidbody& body = p().Body(run.disc);
    p().Kick(body, direction * speed * pitch::kDiscMass / static_cast<float>(kStep));
    float nearest = 1e9f;
    for (int frame = 0; frame < 240; ++frame) {
      p().device.Tick(kFrame);
      const glm::vec3 at = body.position();
      nearest = std::min(nearest, glm::length(glm::vec2(at.x - run.target.x, at.z - run.target.z)));
    }
    return nearest;
  };
  const glm::vec3 straight = glm::normalize(glm::vec3(run.target.x - from.x, 0, run.target.z - from.z));
  const float modelled = miss(aim->direction);
  const float naive = miss(straight);
  EXPECT_LT(modelled, 0.1f) << "aimed along the model";
  EXPECT_GT(naive, 0.25f) << "aimed straight";
}

INSTANTIATE_TEST_SUITE_P(Pitch, SlideAiming,
                         ::testing::Values(AimedRun{"KeeperUpTheLeftWing", 0, {-3.8f, 0, -0.5f}},
                                           AimedRun{"ForwardUpTheLeftWing", 3, {-4.0f, 0, 3.5f}},
                                           AimedRun{"OpponentDownTheRightWing", 6, {3.8f, 0, -1.5f}}),
                         [](const ::testing::TestParamInfo<AimedRun>& c) { return c.param.name; });

struct GoalMouth {
  const char* name;
  float end;  // -1: the first player's goal, +1: the second player's
};

using GoalMouthPush = PitchTestWithParam<GoalMouth>;

TEST_P(GoalMouthPush, PushesADiscOutAlongZAndDropsItsVelocityEveryStep) {
  const float end = GetParam().end;
  engine::Rigidbody& disc = p().Body(end < 0 ? 0 : 5);  // that goal's keeper
  // In the net, clear of its back and sides, sliding sideways and deeper in.
  const glm::vec3 inside(0.6f, pitch::kDiscHeight * 0.5f, end * (pitch::kHalfLength + 0.45f));
  p().Place(disc, inside, glm::vec3(1.5f, 0, end * 1.0f));
  // The teleport's own step moves it with the velocity it was given; its report starts the pushing.
  p().Step();
  const float x = disc.position().x;
  int pushedSteps = 0;
  float lastDepth = std::abs(disc.position().z);
  for (int step = 0; step < 50; ++step) {
    p().Step();
    const glm::vec3 at = disc.position();
    const bool overlapping = std::abs(at.z) + pitch::kDiscRadius > pitch::kHalfLength;
    if (!overlapping) break;
    ++pushedSteps;
    EXPECT_EQ(disc.velocity(), glm::vec3(0.0f)) << "every overlapping step drops the velocity, step " << step;
    // Along z only: the grass's friction may turn the disc a little on the way, nothing more.
    EXPECT_NEAR(at.x, x, 0.005f) << "pushed along z only";
    EXPECT_LT(std::abs(at.z), lastDepth) << "out of the goal, towards the pitch";
    lastDepth = std::abs(at.z);
  }
  EXPECT_GT(pushedSteps, 3);
  // The last push sends it on its way; it comes to rest clear of the goal line.
  p().device.Advance(2.0);
  EXPECT_LT(std::abs(disc.position().z) + pitch::kDiscRadius, pitch::kHalfLength - 0.2f)
      << "back on the pitch";
  EXPECT_NEAR(disc.position().x, x, 0.05f);
}

TEST_P(GoalMouthPush, NeverPushesTheBall) {
  const float end = GetParam().end;
  engine::Rigidbody& ball = p().Ball();
  const glm::vec3 inside(-0.8f, pitch::kBallRadius, end * (pitch::kHalfLength + 0.3f));
  p().Place(ball, inside, glm::vec3(1.0f, 0, 0));
  for (int step = 0; step < 5; ++step) {
    p().Step();
    EXPECT_GT(ball.velocity().x, 0.5f) << "the ball keeps its own velocity, step " << step;
    EXPECT_NEAR(ball.velocity().z, 0.0f, 1e-3f) << "and is not pushed along z";
  }
}

INSTANTIATE_TEST_SUITE_P(Pitch, GoalMouthPush,
                         ::testing::Values(GoalMouth{"FirstPlayersGoal", -1},
                                           GoalMouth{"SecondPlayersGoal", 1}),
                         [](const ::testing::TestParamInfo<GoalMouth>& mouth) { return mouth.param.name; });

}  // namespace
}  // namespace match::testing
