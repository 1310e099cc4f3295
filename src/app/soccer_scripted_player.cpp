/*
 * Plays soccer turns by asking the match controller for the state, the planner for a shot and the
 * pointer gesture to carry it out. SoccerScriptedPlayer handles one device and remembers how long
 * its ball has lain still. SoccerScriptedMatch holds a player per device and advances the whole
 * fleet while it waits for a turn, lets that player shoot, then waits for the shot to settle.
 * Controllers are looked up afresh after frames have run, because the scene can change meanwhile.
 */
#include "app/soccer_scripted_player.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/player_type.h"
#include "match/shot_planner.h"
#include "match/soccer_game_manager.h"
#include "match/trajectory_script.h"
#include "platform/engine.h"
#include "platform/physics3d.h"
#include "scenes/pitch_tuning.h"

namespace app {
namespace {

using core::PlayerType;
using match::SoccerGameManager;

// Where the ball must go for `side` to score: each side attacks the other's goal, and the first player's
// goal is at -z.
glm::vec3 OpponentsGoal(PlayerType side) {
  return {0.0f, 0.0f, side == PlayerType::FIRSTPLAYER ? 8.0f : -8.0f};
}

// The planner aims along the paths the pitch's bodies take: how fast the pull sends a disc, how the disc
// hands its speed to the ball, and how friction and drag slow each, all from the scene's own tuning.
match::ShotPlannerSettings PlannerSettings(engine::Device& device) {
  namespace tuning = scenes::pitch;
  // `pull` is read from the planner's defaults. Speed is force times step time over mass: a force
  // of 100 held for 0.02 s on a mass of 2 gives 1.
  match::ShotPlannerSettings s;
  // The kick is a force for one physics step.
  s.kickSpeed = s.pull * tuning::kShootingPower * match::trajectoryScript::KICK_MULTIPLIER *
                static_cast<float>(device.time().fixedDeltaTime) / tuning::kDiscMass;
  // Two touching surfaces average their friction and their bounciness.
  const float bounce = 0.5f * (tuning::kDiscBounciness + tuning::kBallBounciness);
  // The speed a resting ball gets from a head-on hit. With a bounce of 0.5 and a disc twice as
  // heavy as the ball, it is 1.5 * 2 / 3 = 1, the disc's own speed.
  s.ballSpeedPerDiscSpeed = (1.0f + bounce) * tuning::kDiscMass / (tuning::kDiscMass + tuning::kBallMass);
  // Gravity's y is signed, while the friction slowdown below needs a magnitude.
  const float gravity = std::abs(engine::Physics3D::Ensure(device).gravity.y);
  s.disc = {0.5f * (tuning::kDiscFriction + tuning::kGrassFriction) * gravity, tuning::kDiscDrag};
  s.ball = {0.5f * (tuning::kBallFriction + tuning::kGrassFriction) * gravity, tuning::kBallDrag};
  return s;
}

}  // namespace

SoccerGameManager* SoccerScriptedPlayer::controller() const {
  return SoccerGameManager::Instance.GetFor(D());
}

bool SoccerScriptedPlayer::MayShootNow() const {
  const SoccerGameManager* c = controller();
  return c && c->MayShootNow();
}

SoccerScriptedPlayer::Shot SoccerScriptedPlayer::PlayTurn() {
  SoccerGameManager* c = controller();
  // The last entry of `pucks` is taken as the ball. Leaving here, before the stall watch is told
  // anything, keeps its count unchanged.
  if (!c || c->pucks.empty() || !c->pucks.back().body) return {};
  engine::DeviceScope scope(D());
  const PlayerType side = c->playerType;
  glm::vec3 target = OpponentsGoal(side);
  const glm::vec3 ball = c->pucks.back().body->transform().position();
  // Must run just once per turn: a second call would compare the ball with itself and count a
  // stall that did not happen.
  const int stalled = stall_.Turn(ball);
  const match::ShotPlannerSettings settings = PlannerSettings(D());
  std::optional<match::PlannedShot> shot;
  // Stall counts 0 and 1 keep the normal goal shot. From 2 on, even counts pick a random target
  // and odd ones a direct hit: 2 random, 3 direct, 4 random.
  if (stalled >= 2) {
    if (stalled % 2 == 1) {
      shot = match::PlanDirectShot(c->pucks, side, settings);
    } else {
      target = glm::vec3(D().random().Range(-4.0f, 4.0f), 0.0f, D().random().Range(-6.0f, 6.0f));
    }
    D().log().info("scripted player: the ball at ({:.2f}, {:.2f}, {:.2f}) has not moved for {} turns; {}",
                   ball.x, ball.y, ball.z, stalled,
                   shot ? "driving the nearest disc at it" : "knocking it about");
  }
  // Also reached when a direct hit could not be planned; `target` is then still the opponent's
  // goal, so PlanShot tries for that.
  if (!shot)
    shot = (stalled >= 2) ? match::PlanShot(c->pucks, side, target, settings)
                          : match::PlanGoalShot(c->pucks, side, settings);
  if (!shot) {
    D().log().warn("scripted player: no shot found; the turn runs out");
    return {.stalledTurns = stalled};
  }
  D().log().debug(
      "scripted player: disc {} at ({:.2f}, {:.2f}) pulled to ({:.2f}, {:.2f}), ball at ({:.2f}, {:.2f})",
      shot->entry, shot->disc.x, shot->disc.z, shot->finger.x, shot->finger.z, ball.x, ball.z);
  Shot result = Release(shot->disc, shot->finger);
  result.stalledTurns = stalled;
  return result;
}

// Leaves the stall watch alone, so shots made this way do not disturb the count PlayTurn relies
// on.
SoccerScriptedPlayer::Shot SoccerScriptedPlayer::ShootAt(const glm::vec3& target) {
  SoccerGameManager* c = controller();
  if (!c) return {};
  engine::DeviceScope scope(D());
  const std::optional<match::PlannedShot> shot =
      match::PlanShot(c->pucks, c->playerType, target, PlannerSettings(D()));
  return shot ? Release(shot->disc, shot->finger) : Shot{};
}

SoccerScriptedPlayer::Shot SoccerScriptedPlayer::Release(const glm::vec3& disc, const glm::vec3& finger) {
  Shot result;
  // Runs ten frames when the camera is there: one for the press, five for the pull, three for the
  // hold and one for the release.
  result.released = PullAndRelease(*fleet_, device_, disc, finger);
  // The scene may have changed under the gesture: ask again.
  const SoccerGameManager* c = controller();
  result.taken = result.released && c && c->isPlayerStriked;
  if (!result.taken) {
    D().log().warn("scripted player: the shot from ({:.2f}, {:.2f}) did not take; the turn runs out", disc.x,
                   disc.z);
  }
  return result;
}

SoccerScriptedMatch::SoccerScriptedMatch(DeviceFleet& fleet) : fleet_(fleet) {
  // Player i drives device i; looking players up by device number depends on this order.
  for (int i = 0; i < fleet.size(); ++i) players_.emplace_back(fleet, i);
}

std::size_t SoccerScriptedMatch::Index(int device) const {
  assert(device >= 0 && device < static_cast<int>(players_.size()));
  // Where asserts are compiled out, a number outside the range goes to the nearest player: with
  // two players, 5 becomes 1 and -1 becomes 0.
  return static_cast<std::size_t>(std::clamp(device, 0, static_cast<int>(players_.size()) - 1));
}

SoccerScriptedPlayer& SoccerScriptedMatch::player(int device) {
  return players_[Index(device)];
}

// Asks in device order, so the lowest device wins if several may shoot.
std::optional<int> SoccerScriptedMatch::TurnHolder() const {
  for (const SoccerScriptedPlayer& p : players_) {
    if (p.MayShootNow()) return p.device();
  }
  return std::nullopt;
}

// A device without a controller counts as not settled, so a scene still loading cannot pass for a
// finished shot.
bool SoccerScriptedMatch::Settled() const {
  return std::all_of(players_.begin(), players_.end(), [](const SoccerScriptedPlayer& p) {
    const SoccerGameManager* c = p.controller();
    return c && !c->isPlayingPlayer;
  });
}

bool SoccerScriptedMatch::Over() const {
  return std::all_of(players_.begin(), players_.end(), [](const SoccerScriptedPlayer& p) {
    const SoccerGameManager* c = p.controller();
    return c && c->isGameOver;
  });
}

// The waits below stop on this rather than on Over, so one device that has seen the end is enough.
bool SoccerScriptedMatch::AnyOver() const {
  return std::any_of(players_.begin(), players_.end(), [](const SoccerScriptedPlayer& p) {
    const SoccerGameManager* c = p.controller();
    return c && c->isGameOver;
  });
}

std::optional<int> SoccerScriptedMatch::WaitForTurn(double maxSeconds) {
  std::optional<int> holder;
  fleet_.AdvanceUntil(
      [&] {
        // Set before the end of the match is checked, so an empty result means that the match
        // ended or the time ran out with nobody able to shoot.
        holder = TurnHolder();
        return holder.has_value() || AnyOver();
      },
      maxSeconds);
  return holder;
}

bool SoccerScriptedMatch::WaitForSettle(double maxSeconds) {
  // While the shooter may still shoot, TurnHolder is set and the wait goes on, so a shot that did
  // not take is not mistaken for a settled one.
  return fleet_.AdvanceUntil([&] { return AnyOver() || (!TurnHolder() && Settled()); }, maxSeconds);
}

SoccerScriptedMatch::Turn SoccerScriptedMatch::PlayTurn(double waitSeconds, double settleSeconds) {
  Turn turn;
  turn.shooter = WaitForTurn(waitSeconds);
  if (!turn.shooter) return turn;
  if (const SoccerGameManager* c = controller(*turn.shooter);
      c && !c->pucks.empty() && c->pucks.back().body) {
    // Read before the shot, since the gesture runs frames that can move the ball or change the
    // score.
    const glm::vec3 ball = c->pucks.back().body->transform().position();
    fleet_.device(*turn.shooter)
        .log()
        .info("scripted player: shooting at {}-{}, the ball at ({:.2f}, {:.2f})", c->playerScore,
              c->opponentScore, ball.x, ball.z);
  }
  turn.shot = player(*turn.shooter).PlayTurn();
  // Waits even when no shot was taken, so that the turn can run out before the next call looks for
  // a shooter.
  turn.settled = WaitForSettle(settleSeconds);
  return turn;
}

}  // namespace app
