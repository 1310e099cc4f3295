#include "match/shot_planner.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "platform/physics3d.h"

namespace match {
namespace {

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

}  // namespace

std::optional<PlannedShot> PlanShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                    const glm::vec3& target, const ShotPlannerSettings& settings) {
  if (pucks.empty() || !pucks.back().isSoccerBall || !pucks.back().body) return std::nullopt;
  const glm::vec3 ball = Flat(pucks.back().body->transform().position());
  glm::vec3 push = Flat(target) - ball;
  if (glm::length(push) <= 0.0f) return std::nullopt;
  push = glm::normalize(push);
  // Where the disc's centre must be when it meets the ball to send it along `push`.
  const glm::vec3 contact = ball - push * (settings.discRadius + settings.ballRadius);

  std::optional<PlannedShot> best;
  float bestScore = std::numeric_limits<float>::max();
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
              settings.discRadius + radius + 0.05f;
    }
    // A disc coming from the side sends the ball off its line: prefer the straightest, then the nearest.
    // A disc on the far side of the ball can only knock it about: the worst choice, yet still a shot.
    const float straightness = glm::dot(path, push);
    const float score = (clear ? 0.0f : 100.0f) + (straightness <= 0.2f ? 50.0f : 0.0f) +
                        (1.0f - straightness) * 10.0f + distance * 0.1f;
    if (score >= bestScore) continue;
    bestScore = score;
    PlannedShot shot;
    shot.entry = i;
    shot.disc = puck.body->transform().position();
    shot.finger = disc - path * settings.pull;
    best = shot;
  }
  return best;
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
