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

#include "app/device_fleet.h"
#include "carrom/carrom_planner.h"

namespace app {

class CarromScriptedPlayer {
 public:
  // Turns without a pocketed puck after which the side mixes in random hard shots.
  static constexpr int STALL_TURNS = 2;
  // How far a planned shot strays: the aim's standard deviation in degrees, the pull's spread in parts.
  static constexpr float AIM_STRAY_DEGREES = 0.8f;
  static constexpr float PULL_STRAY = 0.05f;

  explicit CarromScriptedPlayer(std::uint64_t seed = 1) : random_(seed) {}

  // Plays the shot of the side now to play on the fleet's `device`; false when no turn is ready (see
  // carrom::TurnReady) or the board cannot be read. Runs the fleet's frames its gestures take (and a few
  // to let the striker settle on its new spot).
  bool PlayTurn(DeviceFleet& fleet, int device);
  // Slides the striker to `x` and shoots with `pull` (from the striker to the release point).
  static bool Play(DeviceFleet& fleet, int device, float x, glm::vec2 pull);

  // Tell the side how its last shot went, for its stall rule.
  void NoteResult(bool pocketedOwn);
  const carrom::CarromShot& lastShot() const { return last_; }

 private:
  carrom::CarromShot RandomShot(const carrom::CarromBoardView& board);

  std::mt19937_64 random_;
  int dryTurns_ = 0;
  carrom::CarromShot last_;
};

}  // namespace app
