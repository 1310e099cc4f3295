#pragma once
// A scripted carrom side that plays the way a person does, through pointer events only: it slides the
// striker along its baseline with the slider, presses the striker, pulls back and releases. The shot
// comes from the planner; a side whose last turns pocketed nothing sometimes plays a random hard shot
// instead, so a board that offers nothing clean is broken up and every match ends. Used by the demo,
// the tests and the benchmarks.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <random>

#include "carrom/carrom_planner.h"
#include "platform/engine.h"

namespace carrom {

class OfflineGameManager;

// The screen point (pixels, origin bottom-left) where the main camera shows `world`; none without one.
std::optional<glm::vec2> ScreenPointOf(engine::Device& device, const glm::vec3& world);
// A press at `from`, a move over `frames` frames to `to` and a release there, one frame each step.
void PointerDrag(engine::Device& device, glm::vec2 from, glm::vec2 to, int frames, double frameSeconds);

// What the planner needs, read from the running carrom scene for the side now to play.
std::optional<CarromBoardView> ReadBoard(engine::Device& device, const OfflineGameManager& controller);

class CarromScriptedPlayer {
 public:
  // Turns without a pocketed puck after which the side mixes in random hard shots.
  static constexpr int STALL_TURNS = 2;
  // How far a planned shot strays: the aim's standard deviation in degrees, the pull's spread in parts.
  static constexpr float AIM_STRAY_DEGREES = 0.8f;
  static constexpr float PULL_STRAY = 0.05f;

  explicit CarromScriptedPlayer(std::uint64_t seed = 1) : random_(seed) {}

  // Whether the side to play may shoot now: the gate is open and nothing is moving.
  static bool TurnReady(engine::Device& device);
  // Plays the shot of the side now to play; false when no turn is ready or the board cannot be read.
  // Runs the frames its gestures take (and a few to let the striker settle on its new spot).
  bool PlayTurn(engine::Device& device, double frameSeconds = 1.0 / 60.0);
  // Slides the striker to `x` and shoots with `pull` (from the striker to the release point).
  static bool Play(engine::Device& device, float x, glm::vec2 pull, double frameSeconds = 1.0 / 60.0);

  // Tell the side how its last shot went, for its stall rule.
  void NoteResult(bool pocketedOwn);
  const CarromShot& lastShot() const { return last_; }

 private:
  CarromShot RandomShot(const CarromBoardView& board);

  std::mt19937_64 random_;
  int dryTurns_ = 0;
  CarromShot last_;
};

}  // namespace carrom
