#pragma once
// Where a body sliding over the grass goes, for aiming: the scripted players plan with it.
//
// The pitch's friction works along its two axes separately (a friction pyramid with fixed axes, not a
// cone), so each component of a sliding body's velocity loses the same speed every second, on top of the
// drag. The smaller component dies first and a slanted shot bends towards the pitch's length or width:
// six or seven units away a disc passes a third of a unit or more beside the point it was sent straight
// at, and by the end of a long shot up to a unit. Aimed with this model, it passes within a few
// hundredths of a unit of it.

#include <glm/vec3.hpp>
#include <optional>

namespace match {

struct SlideModel {
  float deceleration = 0.0f;  // what friction takes off each axis's speed, units per second per second
  float drag = 0.0f;          // per second

  // Without friction the model has nothing to bend a path with: paths are straight lines.
  bool bends() const { return deceleration > 0.0f; }
};

// A body sent off to pass through a point.
struct SlideAim {
  glm::vec3 direction{0.0f};  // to send it in, on the pitch's plane (unit length)
  float seconds = 0.0f;       // until it passes the point
  glm::vec3 velocity{0.0f};   // as it passes
};

// The direction in which a body sent from `from` at `speed` passes through `to` (on the pitch's plane),
// or none when it comes to rest before it gets there.
std::optional<SlideAim> AimThrough(const SlideModel& model, float speed, const glm::vec3& from,
                                   const glm::vec3& to);

// Where a body sent from `from` with `velocity` (on the pitch's plane) is `seconds` later.
glm::vec3 SlideTo(const SlideModel& model, const glm::vec3& from, const glm::vec3& velocity, float seconds);

}  // namespace match
