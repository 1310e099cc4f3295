#pragma once
// A small shot planner for scripted players (the demo, the driver's devices, tests and benchmarks): it
// picks one of a side's discs with a clear line to the ball and the pull that sends the ball towards a
// target, such as the opponent's goal.
//
// It knows the boards, the posts and the short boards that round the corners off. A disc cannot reach the
// far side of a ball that lies against a board: aimed there, it meets the board first and presses the
// ball against it, and the ball stays where it is turn after turn. Such a ball is played along the board,
// or off it at an angle a disc can reach, by the disc that can play it cleanest. A ball in the angle where
// two boards (or a board and a post) meet is played out along one of them: a push between their two
// faces only presses it into both.

#include <cstddef>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "core/player_type.h"
#include "core/puck.h"
#include "match/pitch_geometry.h"
#include "match/slide_path.h"

namespace match {

struct PlannedShot {
  std::size_t entry = 0;   // the disc's registry entry
  glm::vec3 disc{0.0f};    // where the press goes: the disc's position
  glm::vec3 finger{0.0f};  // where the release goes: on the pitch (y = 0), behind the disc
};

struct ShotPlannerSettings {
  float discRadius = pitch::kDiscRadius;
  float ballRadius = pitch::kBallRadius;
  float halfWidth = pitch::kHalfWidth;
  float halfLength = pitch::kHalfLength;
  float cornerRadius = pitch::kCornerRadius;
  float goalHalfWidth = pitch::kGoalHalfWidth;
  float postRadius = pitch::kPostRadius;
  float pull = 1.45f;  // horizontal length of the pull (at most the shot's clamp)
  // The speed the pull gives a disc, and the ball's speed after a disc meets it square on, per unit of the
  // disc's speed. With them and the slide models, shots are aimed along the bent paths bodies take on the
  // grass; with a kick speed of 0 every path is taken to be straight.
  float kickSpeed = 0.0f;
  float ballSpeedPerDiscSpeed = 1.0f;
  SlideModel disc;
  SlideModel ball;
};

// The best shot for `side` over `pucks` (a match registry, the ball last), or none when the registry has
// no ball or the side no disc.
std::optional<PlannedShot> PlanShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                    const glm::vec3& target, const ShotPlannerSettings& settings = {});

// The best shot for `side` at the opponent's goal: aimed at the middle of the mouth, or past a disc that
// stands between the ball and it (the keeper, most often). None as for PlanShot.
std::optional<PlannedShot> PlanGoalShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                        const ShotPlannerSettings& settings = {});

// The side's disc nearest the ball, pulled straight back from it, whatever stands in the way: a hard hit
// that digs a ball out from among discs or bounces it off the boards it lies against. None when the
// registry has no ball or the side no disc.
std::optional<PlannedShot> PlanDirectShot(const std::vector<core::Puck>& pucks, core::PlayerType side,
                                          const ShotPlannerSettings& settings = {});

}  // namespace match
