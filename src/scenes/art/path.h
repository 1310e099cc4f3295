#pragma once

#include <glm/vec2.hpp>
#include <vector>

#include "scenes/art/shape.h"

namespace art {

// One closed outline built from straight and curved pieces, flattened into a polygon. Organic shapes
// (flames, hair, leaves) are far easier to write as a few curves than as point lists.
class Path {
 public:
  explicit Path(glm::vec2 start) : points_{start} {}

  Path& LineTo(glm::vec2 p);
  Path& QuadTo(glm::vec2 control, glm::vec2 end);
  Path& CubicTo(glm::vec2 c1, glm::vec2 c2, glm::vec2 end);

  const std::vector<glm::vec2>& Points() const { return points_; }
  // The closed outline as a polygon shape (the last point joins the first).
  Shape ToShape() const { return Shape::Polygon(points_); }

 private:
  // Enough segments that a curve across a 512-pixel texture shows no corners.
  static constexpr int kCurveSegments = 24;
  std::vector<glm::vec2> points_;
};

}  // namespace art
