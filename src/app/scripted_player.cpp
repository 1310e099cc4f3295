#include "app/scripted_player.h"

#include <array>
#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "platform/render.h"

namespace app {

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
  turns_ = seen_ && glm::distance(ball, ball_) < stillDistance_ ? turns_ + 1 : 0;
  seen_ = true;
  ball_ = ball;
  return turns_;
}

}  // namespace app
