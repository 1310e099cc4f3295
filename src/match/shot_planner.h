#pragma once
// A small shot planner for scripted players (the automation driver's demo, tests): it picks one of a
// side's discs that has a clear line to the ball and the pull that sends it through the ball towards a
// target, such as the opponent's goal.

#include <cstddef>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "core/player_type.h"
#include "core/puck.h"
#include "match/pitch_geometry.h"

namespace match {

struct PlannedShot {
  std::size_t entry = 0;   // the disc's registry entry
  glm::vec3 disc{0.0f};    // where the press goes: the disc's position
  glm::vec3 finger{0.0f};  // where the release goes: on the pitch (y = 0), behind the disc
};

struct ShotPlannerSettings {
  float discRadius = pitch::kDiscRadius;
  float ballRadius = pitch::kBallRadius;
  float pull = 1.45f;  // horizontal length of the pull (at most the shot's clamp)
};

// The best shot for `side` over `pucks` (a match registry, the ball last), or none when the registry has
// no ball or the side no disc.
std::optional<PlannedShot> PlanShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                    const glm::vec3& target, const ShotPlannerSettings& settings = {});

// The side's disc nearest the ball, pulled straight back from it, whatever stands in the way: a hard hit
// that digs a ball out from among discs or bounces it off the boards it lies against. None when the
// registry has no ball or the side no disc.
std::optional<PlannedShot> PlanDirectShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                          const ShotPlannerSettings& settings = {});

}  // namespace match
