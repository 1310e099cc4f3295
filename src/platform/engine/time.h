#pragma once

#include <cstdint>

namespace engine {

// The device's clock as the game reads it. During FixedUpdate and physics reports, `deltaTime` is the
// fixed step and `time` is `fixedTime`, so code written for either context reads consistent values.
struct Time {
  double time = 0;       // seconds since the device started, at the current frame or fixed step
  double deltaTime = 0;  // seconds of the current frame (or the fixed step inside a fixed step)
  double fixedTime = 0;  // time of the latest fixed step
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;  // a stalled frame never runs more than this much simulation
  double unscaledTime = 0;              // frame time, unchanged inside fixed steps
  std::int64_t frameCount = 0;
  bool inFixedTimeStep = false;
};

}  // namespace engine
