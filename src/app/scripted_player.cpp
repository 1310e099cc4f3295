/*
 * Turns scripted gestures into pointer events injected on a device, running a frame after each
 * event so that the game meets them one at a time. Pulls given in world space are first projected
 * through the main camera. StallWatch stands apart and only compares ball positions from turn to
 * turn.
 */
#include "app/scripted_player.h"

#include <algorithm>
#include <array>
#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "platform/render.h"

namespace app {

std::optional<glm::vec2> ScreenPointOf(engine::Device& device, const glm::vec3& world) {
  engine::DeviceScope scope(device);
  engine::Camera* camera = engine::Camera::main(device);
  if (!camera) return std::nullopt;
  return glm::vec2(camera->WorldToScreenPoint(world));
}

void Drag(engine::Device& device, glm::vec2 from, glm::vec2 to, int frames,
          const std::function<void()>& frame) {
  using Kind = engine::PointerEvent::Kind;
  device.input().InjectPointer({Kind::kDown, from});
  frame();
  // At least one step, which also keeps the division below from dividing by zero. With four frames
  // t runs 0.25, 0.5, 0.75, 1, so the last move lands on `to` before the release.
  const int steps = std::max(1, frames);
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    device.input().InjectPointer({Kind::kMove, from + (to - from) * t});
    frame();
  }
  device.input().InjectPointer({Kind::kUp, to});
  frame();
}

void Drag(DeviceFleet& fleet, int device, glm::vec2 from, glm::vec2 to, int frames) {
  Drag(fleet.device(device), from, to, frames, [&fleet] { fleet.Frame(); });
}

bool PullAndRelease(DeviceFleet& fleet, int device, const glm::vec3& from, const glm::vec3& to) {
  constexpr int kPullFrames = 5;
  constexpr int kHoldFrames = 3;
  engine::Device& d = fleet.device(device);
  // The camera does not move during a pull: every point is seen before the first frame.
  std::array<glm::vec2, kPullFrames + 1> points{};
  {
    engine::DeviceScope scope(d);
    engine::Camera* camera = engine::Camera::main(d);
    if (!camera) return false;
    for (int k = 0; k <= kPullFrames; ++k) {
      const float t = static_cast<float>(k) / kPullFrames;
      // Interpolates in the world and then projects, so the finger follows the straight world line
      // even under perspective. At k = 2, t is 0.4: 60% of `from` plus 40% of `to`.
      points[static_cast<std::size_t>(k)] = glm::vec2(camera->WorldToScreenPoint(from * (1 - t) + to * t));
    }
  }
  using Kind = engine::PointerEvent::Kind;
  d.input().InjectPointer({Kind::kDown, points.front()});
  fleet.Frame();
  for (int k = 1; k <= kPullFrames; ++k) {
    d.input().InjectPointer({Kind::kMove, points[static_cast<std::size_t>(k)]});
    fleet.Frame();
  }
  for (int k = 0; k < kHoldFrames; ++k) fleet.Frame();
  d.input().InjectPointer({Kind::kUp, points.back()});
  fleet.Frame();
  return true;
}

int StallWatch::Turn(const glm::vec3& ball) {
  // Compares with the previous turn, not with where the stall began: at the default 0.5, a ball at
  // x = 0, 0.3, 0.6, 2 gives 0, 1, 2, 0. `seen_` keeps a first ball near the origin from matching
  // the initial `ball_`.
  turns_ = seen_ && glm::distance(ball, ball_) < stillDistance_ ? turns_ + 1 : 0;
  seen_ = true;
  ball_ = ball;
  return turns_;
}

}  // namespace app
