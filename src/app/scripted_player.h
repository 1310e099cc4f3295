#pragma once
// What the scripted players of every game share: a finger that shoots the way a person does, through the
// device's real pointer input on the fleet's clock, and the bookkeeping of a player whose shots keep
// leaving the ball where it lay. A game's scripted player (see soccer_scripted_player.h) adds only what
// is its own: who may shoot now, where to aim, and what to try when it is stuck.

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "app/device_fleet.h"

namespace app {

// The screen point (pixels, origin bottom-left) where the device's main camera shows `world`; none
// without a main camera.
std::optional<glm::vec2> ScreenPointOf(engine::Device& device, const glm::vec3& world);

// A finger on the screen: a press at `from`, a move over `frames` frames to `to` and a release there,
// `frame` running one frame after each step. The fleet's form moves every device of the fleet on.
void Drag(engine::Device& device, glm::vec2 from, glm::vec2 to, int frames,
          const std::function<void()>& frame);
void Drag(DeviceFleet& fleet, int device, glm::vec2 from, glm::vec2 to, int frames);

// Presses at `from`, pulls to `to` over five frames, holds for three and releases there, then lets one
// more frame pass: the gesture of a player pulling a disc or a striker back and letting go. The points are
// world positions, seen through the device's main camera; every device of the fleet moves on meanwhile.
// False (and nothing pressed) when the device has no main camera.
bool PullAndRelease(DeviceFleet& fleet, int device, const glm::vec3& from, const glm::vec3& to);

// Counts a player's own turns in a row that found the ball where the previous one did: a ball wedged
// among discs or against the boards defeats a simple plan turn after turn, and a scripted match would
// never end unless the player notices and tries something else.
class StallWatch {
 public:
  // A ball that moved less than `stillDistance` between two turns counts as not moved.
  explicit StallWatch(float stillDistance = 0.5f) : stillDistance_(stillDistance) {}

  // Called once at each of the player's own turns, before it shoots, with where the ball lies now. Returns
  // how many of its turns in a row, up to this one, found the ball where the turn before left it (0 when
  // the ball has moved since its last turn, or at its first).
  int Turn(const glm::vec3& ball);
  int stalledTurns() const { return turns_; }

 private:
  float stillDistance_;
  bool seen_ = false;
  glm::vec3 ball_{0.0f};
  int turns_ = 0;
};

}  // namespace app
