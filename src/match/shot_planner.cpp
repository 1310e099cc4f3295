#include "match/shot_planner.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <numbers>

#include "platform/physics3d.h"

namespace match {
namespace {

// Ways round a ball that lies against a board, when the straight line to the target cannot be played.
constexpr int kDirections = 72;
// A disc meeting the ball this far or further off its own line of travel can only knock it about.
constexpr float kLeastStraightness = 0.2f;
// How close a disc's path may come to another body (beyond touching) and still count as clear.
constexpr float kClearance = 0.05f;
// A disc stays this far inside the boards: a contact point any closer cannot be reached.
constexpr float kBoardMargin = 0.02f;
// What sending a ball that lies against a board straight away from the target would cost, over sending
// it at the target; other ways cost in proportion.
constexpr float kTurnCost = 10.0f;

glm::vec3 Flat(glm::vec3 v) {
  return {v.x, 0.0f, v.z};
}

// The shortest distance from `p` to the segment from `a` to `b`, on the pitch's plane.
float SegmentDistance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  p = Flat(p);
  a = Flat(a);
  b = Flat(b);
  const glm::vec3 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  const float t = length2 > 0 ? glm::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Where a disc can stand: inside the boards, or inside a goal's mouth and net.
bool DiscFits(glm::vec3 p, const ShotPlannerSettings& s) {
  const float inX = s.halfWidth - s.discRadius - kBoardMargin;
  const float inZ = s.halfLength - s.discRadius - kBoardMargin;
  if (std::abs(p.x) <= inX && std::abs(p.z) <= inZ) return true;
  return std::abs(p.x) <= s.goalHalfWidth - s.discRadius &&
         std::abs(p.z) <= s.halfLength + pitch::kGoalDepth - s.discRadius;
}

struct ScoredShot {
  PlannedShot shot;
  float score = 0.0f;  // lower is better
};

std::optional<ScoredShot> BestShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                   const glm::vec3& target, const ShotPlannerSettings& settings) {
  if (pucks.empty() || !pucks.back().isSoccerBall || !pucks.back().body) return std::nullopt;
  const glm::vec3 ball = Flat(pucks.back().body->transform().position());
  glm::vec3 straight = Flat(target) - ball;
  if (glm::length(straight) <= 0.0f) return std::nullopt;
  straight = glm::normalize(straight);
  const float reach = settings.discRadius + settings.ballRadius;
  // A ball against a board cannot be struck from the board's side: a disc aimed there meets the board
  // first and presses the ball against it. The ball is then played along the board, or off it at the
  // angle a disc can reach, each way costing by how far it turns from the target: a disc that can play
  // the ball cleanly the other way along the board beats one that could only hit it from the side.
  std::vector<std::pair<glm::vec3, float>> pushes;  // a way to send the ball, and what it costs
  if (DiscFits(ball - straight * reach, settings)) {
    pushes.emplace_back(straight, 0.0f);
  } else {
    for (int k = 0; k < kDirections; ++k) {
      const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / kDirections;
      const glm::vec3 d(std::cos(angle), 0.0f, std::sin(angle));
      if (DiscFits(ball - d * reach, settings))
        pushes.emplace_back(d, (1.0f - glm::dot(d, straight)) * kTurnCost);
    }
    if (pushes.empty()) pushes.emplace_back(straight, 0.0f);  // pressed into a corner: nothing reaches
  }

  std::optional<ScoredShot> best;
  float bestScore = std::numeric_limits<float>::max();
  for (const auto& [push, turnCost] : pushes) {
    // Where the disc's centre must be when it meets the ball to send it along `push`.
    const glm::vec3 contact = ball - push * reach;
    for (std::size_t i = 0; i + 1 < pucks.size(); ++i) {
      const core::Puck& puck = pucks[i];
      if (!puck.body || puck.playerType != side) continue;
      const glm::vec3 disc = Flat(puck.body->transform().position());
      glm::vec3 path = contact - disc;
      const float distance = glm::length(path);
      if (distance <= 0.0f) continue;
      path /= distance;
      // Nothing else in the way of the disc on its way to the contact point.
      bool clear = true;
      for (std::size_t j = 0; j < pucks.size() && clear; ++j) {
        if (j == i || !pucks[j].body) continue;
        const float radius = pucks[j].isSoccerBall ? settings.ballRadius * 0.5f : settings.discRadius;
        clear = SegmentDistance(pucks[j].body->transform().position(), disc, contact) >
                settings.discRadius + radius + kClearance;
      }
      // A disc coming from the side sends the ball off its line: prefer the straightest, then the
      // nearest. A disc on the far side of the ball can only knock it about: the worst choice, yet still
      // a shot.
      const float straightness = glm::dot(path, push);
      const float score = turnCost + (clear ? 0.0f : 100.0f) +
                          (straightness <= kLeastStraightness ? 50.0f : 0.0f) +
                          (1.0f - straightness) * 10.0f + distance * 0.1f;
      if (score >= bestScore) continue;
      bestScore = score;
      PlannedShot shot;
      shot.entry = i;
      shot.disc = puck.body->transform().position();
      shot.finger = disc - path * settings.pull;
      best = ScoredShot{shot, score};
    }
  }
  return best;
}

}  // namespace

std::optional<PlannedShot> PlanShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                    const glm::vec3& target, const ShotPlannerSettings& settings) {
  const std::optional<ScoredShot> best = BestShot(pucks, side, target, settings);
  if (!best) return std::nullopt;
  return best->shot;
}

std::optional<PlannedShot> PlanGoalShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                        const ShotPlannerSettings& settings) {
  if (pucks.empty() || !pucks.back().isSoccerBall || !pucks.back().body) return std::nullopt;
  const glm::vec3 ball = Flat(pucks.back().body->transform().position());
  // The first player attacks the goal at +z. Aim points across the mouth, inside the posts, a little
  // behind the line so that the ball is sent all the way in.
  const float end = side == core::PlayerType::FIRSTPLAYER ? 1.0f : -1.0f;
  const float inside = settings.goalHalfWidth - settings.ballRadius - 0.2f;
  std::optional<ScoredShot> best;
  for (const float across : {0.0f, -0.4f, 0.4f, -0.8f, 0.8f}) {
    const glm::vec3 aim(across * inside, 0.0f, end * (settings.halfLength + pitch::kGoalDepth * 0.5f));
    std::optional<ScoredShot> shot = BestShot(pucks, side, aim, settings);
    if (!shot) continue;
    // A disc between the ball and the aim point (the keeper, most often) stops the ball: aim past it.
    bool open = true;
    for (std::size_t j = 0; j + 1 < pucks.size() && open; ++j) {
      if (!pucks[j].body || j == shot->shot.entry) continue;
      open = SegmentDistance(pucks[j].body->transform().position(), ball, aim) >
             settings.discRadius + settings.ballRadius + kClearance;
    }
    shot->score += (open ? 0.0f : 30.0f) + std::abs(across) * 2.0f;
    if (!best || shot->score < best->score) best = shot;
  }
  if (!best) return std::nullopt;
  return best->shot;
}

std::optional<PlannedShot> PlanDirectShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                          const ShotPlannerSettings& settings) {
  if (pucks.empty() || !pucks.back().isSoccerBall || !pucks.back().body) return std::nullopt;
  const glm::vec3 ball = Flat(pucks.back().body->transform().position());
  std::optional<PlannedShot> best;
  float nearest = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 1 < pucks.size(); ++i) {
    if (!pucks[i].body || pucks[i].playerType != side) continue;
    const glm::vec3 disc = Flat(pucks[i].body->transform().position());
    const glm::vec3 away = disc - ball;
    const float distance = glm::length(away);
    if (distance <= 0.0f || distance >= nearest) continue;
    nearest = distance;
    best = PlannedShot{i, pucks[i].body->transform().position(), disc + away / distance * settings.pull};
  }
  return best;
}

}  // namespace match
