/*
 * Flattens curves into points as they are added, each piece starting where the last one ended.
 */
#include "scenes/art/path.h"

namespace art {

Path& Path::LineTo(glm::vec2 p) {
  points_.push_back(p);
  return *this;
}

Path& Path::QuadTo(glm::vec2 control, glm::vec2 end) {
  // A copy, since push_back may move the points.
  const glm::vec2 start = points_.back();
  // Starts at 1 because the start point is already stored; the last step has t = 1 and lands on
  // `end`.
  for (int i = 1; i <= kCurveSegments; ++i) {
    const float t = static_cast<float>(i) / kCurveSegments;
    const float u = 1.0f - t;
    points_.push_back(u * u * start + 2.0f * u * t * control + t * t * end);
  }
  return *this;
}

Path& Path::CubicTo(glm::vec2 c1, glm::vec2 c2, glm::vec2 end) {
  const glm::vec2 start = points_.back();
  for (int i = 1; i <= kCurveSegments; ++i) {
    const float t = static_cast<float>(i) / kCurveSegments;
    const float u = 1.0f - t;
    points_.push_back(u * u * u * start + 3.0f * u * u * t * c1 + 3.0f * u * t * t * c2 + t * t * t * end);
  }
  return *this;
}

}  // namespace art
