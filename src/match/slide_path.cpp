#include "match/slide_path.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>

namespace match {
namespace {

// Drag so weak that the closed forms with drag lose their precision: taken as none.
constexpr float kNoDrag = 1e-4f;

// When a body leaving at `speed` (>= 0) along one axis stops moving along it.
float StopTime(const SlideModel& m, float speed) {
  if (speed <= 0.0f) return 0.0f;
  if (m.drag < kNoDrag) return speed / m.deceleration;
  return std::log1p(m.drag * speed / m.deceleration) / m.drag;
}

// How far along one axis a body leaving at `speed` (>= 0) has gone after `t` seconds, and how fast it
// still moves along it then. Per axis: dv/dt = -deceleration - drag * v while v > 0.
float Travelled(const SlideModel& m, float speed, float t, float* still = nullptr) {
  const float moving = std::min(t, StopTime(m, speed));
  float distance = 0.0f;
  float left = 0.0f;
  if (speed > 0.0f && m.drag < kNoDrag) {
    distance = speed * moving - 0.5f * m.deceleration * moving * moving;
    left = speed - m.deceleration * moving;
  } else if (speed > 0.0f) {
    const float terminal = m.deceleration / m.drag;  // the speed at which friction equals drag
    const float decay = std::exp(-m.drag * moving);
    distance = (speed + terminal) * (1.0f - decay) / m.drag - terminal * moving;
    left = (speed + terminal) * decay - terminal;
  }
  if (still) *still = std::max(0.0f, left);
  return std::max(0.0f, distance);
}

// The speed along one axis at which a body comes to rest exactly `distance` (>= 0) away. The stopping
// distance grows with the speed and is convex in it: Newton's steps from below converge from above.
float SpeedToStopAt(const SlideModel& m, float distance) {
  if (distance <= 0.0f) return 0.0f;
  float speed = std::sqrt(2.0f * m.deceleration * distance);
  if (m.drag < kNoDrag) return speed;
  for (int i = 0; i < 8; ++i) {
    const float error = Travelled(m, speed, StopTime(m, speed)) - distance;
    const float slope = speed / (m.deceleration + m.drag * speed);  // d(stopping distance)/d(speed)
    if (slope <= 0.0f) break;
    speed -= error / slope;
  }
  return speed;
}

// The speed along one axis that carries a body `distance` (>= 0) in exactly `t` seconds while it still
// moves; or, when a body that fast would have stopped by then, the speed that brings it to rest there.
float SpeedFor(const SlideModel& m, float distance, float t) {
  if (distance <= 0.0f) return 0.0f;
  float speed = 0.0f;
  if (m.drag < kNoDrag) {
    speed = (distance + 0.5f * m.deceleration * t * t) / t;
  } else {
    const float terminal = m.deceleration / m.drag;
    speed = (distance + terminal * t) * m.drag / (1.0f - std::exp(-m.drag * t)) - terminal;
  }
  return StopTime(m, speed) >= t ? speed : SpeedToStopAt(m, distance);
}

}  // namespace

std::optional<SlideAim> AimThrough(const SlideModel& model, float speed, const glm::vec3& from,
                                   const glm::vec3& to) {
  const glm::vec3 offset(to.x - from.x, 0.0f, to.z - from.z);
  const float length = glm::length(offset);
  if (speed <= 0.0f || length <= 0.0f) return std::nullopt;
  if (!model.bends()) {
    const glm::vec3 direction = offset / length;
    return SlideAim{direction, length / speed, direction * speed};
  }
  const float dx = std::abs(offset.x);
  const float dz = std::abs(offset.z);
  // The speed a body needs to pass the point after t seconds falls as t grows, down to what it needs to
  // stop there. Find the t at which it is the speed the body has.
  const auto needed = [&](float t) { return std::hypot(SpeedFor(model, dx, t), SpeedFor(model, dz, t)); };
  float late = StopTime(model, speed);
  if (needed(late) > speed * 1.0001f) return std::nullopt;  // it stops short
  float early = 0.0f;
  for (int i = 0; i < 30; ++i) {
    const float t = 0.5f * (early + late);
    (needed(t) > speed ? early : late) = t;
  }
  const float t = late;
  const float ux = SpeedFor(model, dx, t);
  const float uz = SpeedFor(model, dz, t);
  const float total = std::hypot(ux, uz);
  assert(total > 0.0f);
  const float sx = offset.x < 0.0f ? -1.0f : 1.0f;
  const float sz = offset.z < 0.0f ? -1.0f : 1.0f;
  SlideAim aim;
  aim.direction = glm::vec3(sx * ux, 0.0f, sz * uz) / total;
  aim.seconds = t;
  float vx = 0.0f;
  float vz = 0.0f;
  Travelled(model, ux * speed / total, t, &vx);
  Travelled(model, uz * speed / total, t, &vz);
  aim.velocity = glm::vec3(sx * vx, 0.0f, sz * vz);
  return aim;
}

glm::vec3 SlideTo(const SlideModel& model, const glm::vec3& from, const glm::vec3& velocity, float seconds) {
  if (!model.bends()) return from + glm::vec3(velocity.x, 0.0f, velocity.z) * seconds;
  const float x = Travelled(model, std::abs(velocity.x), seconds);
  const float z = Travelled(model, std::abs(velocity.z), seconds);
  return from + glm::vec3(velocity.x < 0.0f ? -x : x, 0.0f, velocity.z < 0.0f ? -z : z);
}

}  // namespace match
