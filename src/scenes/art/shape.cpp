/*
 * Builds shapes as pairs of a bounding rectangle and a function returning the signed distance at a
 * point. The factories write that function for basic figures, with Box, RegularPolygon and Star
 * reduced to RoundRect and Polygon. The combining methods leave their operands alone and wrap
 * copies of the distance functions in a new one, so a result does not depend on the lifetime of
 * its sources, and each added step costs another call per query. Bounds must be carried along with
 * every change, since they have to enclose all partly covered pixels.
 */
#include "scenes/art/shape.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>
#include <utility>

namespace art {
namespace {

// Every factory grows its exact extent by this much so that partly covered edge pixels are visited.
constexpr float kEdgeMargin = 1.5f;

// Needs at least one point, because the first one seeds the extremes.
Rect BoundsOf(const std::vector<glm::vec2>& pts) {
  float x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
  for (const glm::vec2& p : pts) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// A positive angle turns +x towards +y, which is clockwise on the screen: (1, 0) turned by pi/2
// becomes (0, 1).
glm::vec2 RotateVec(glm::vec2 v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

Rect Rect::Union(const Rect& o) const {
  const float x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  return {x0, y0, std::max(Right(), o.Right()) - x0, std::max(Bottom(), o.Bottom()) - y0};
}

// Rectangles that do not meet give a zero size, never a negative one: spans 0 to 10 and 20 to 30
// yield x = 20, w = 0.
Rect Rect::Intersection(const Rect& o) const {
  const float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  return {x0, y0, std::max(0.0f, std::min(Right(), o.Right()) - x0),
          std::max(0.0f, std::min(Bottom(), o.Bottom()) - y0)};
}

Shape::Shape(Rect bounds, DistanceFn distance) : bounds_(bounds), distance_(std::move(distance)) {
  assert(distance_);
}

Shape Shape::Circle(glm::vec2 centre, float radius) {
  return Shape(Rect{centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}.Inflated(kEdgeMargin),
               [=](glm::vec2 p) { return glm::length(p - centre) - radius; });
}

Shape Shape::Ellipse(glm::vec2 centre, glm::vec2 radii) {
  assert(radii.x > 0 && radii.y > 0);
  // The distance to an ellipse has no closed form; the implicit function divided by its gradient is exact
  // on the edge and close to it nearby, which is where coverage is decided.
  return Shape(Rect{centre.x - radii.x, centre.y - radii.y, 2 * radii.x, 2 * radii.y}.Inflated(kEdgeMargin),
               [=](glm::vec2 p) {
                 const glm::vec2 q = p - centre;
                 const float k0 = glm::length(q / radii);
                 const float k1 = glm::length(q / (radii * radii));
                 // At the centre both lengths are zero and the quotient below would be 0 / 0; the
                 // shorter radius is the true depth there.
                 if (k1 <= 1e-6f) return -std::min(radii.x, radii.y);
                 // With radii (4, 2) and a point 6 to the right of the centre, k0 = 1.5 and k1 =
                 // 0.375, giving 1.5 * 0.5 / 0.375 = 2, the exact distance.
                 return k0 * (k0 - 1.0f) / k1;
               });
}

Shape Shape::Ring(glm::vec2 centre, float innerRadius, float outerRadius) {
  assert(outerRadius >= innerRadius);
  const float mid = (innerRadius + outerRadius) * 0.5f;
  const float half = (outerRadius - innerRadius) * 0.5f;
  return Shape(
      Rect{centre.x - outerRadius, centre.y - outerRadius, 2 * outerRadius, 2 * outerRadius}.Inflated(
          kEdgeMargin),
      [=](glm::vec2 p) { return std::abs(glm::length(p - centre) - mid) - half; });
}

Shape Shape::Box(Rect r) {
  return RoundRect(r, 0.0f);
}

Shape Shape::RoundRect(Rect r, float cornerRadius) {
  // Limiting the radius to half the shorter side keeps the inner half extents from going negative.
  // A 20 by 10 box asked for radius 50 gets 5 and becomes a capsule.
  const float rad = std::clamp(cornerRadius, 0.0f, std::min(r.w, r.h) * 0.5f);
  const glm::vec2 c = r.Centre();
  const glm::vec2 inner{r.w * 0.5f - rad, r.h * 0.5f - rad};
  return Shape(r.Inflated(kEdgeMargin), [=](glm::vec2 p) {
    // Symmetry folds the plane into one quadrant. The length term then measures points beyond the
    // inner box, and the min term supplies the negative depth within it: the centre of a 20 by 10
    // box with radius 2 gets -3 - 2 = -5.
    const glm::vec2 q = glm::abs(p - c) - inner;
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - rad;
  });
}

Shape Shape::Polygon(std::vector<glm::vec2> points) {
  assert(points.size() >= 3);
  // Must be computed before the points are moved into the function below.
  const Rect bounds = BoundsOf(points).Inflated(kEdgeMargin);
  return Shape(bounds, [pts = std::move(points)](glm::vec2 p) {
    // Holds the squared distance to the nearest edge; the root is taken once, after the loop.
    float d = glm::dot(p - pts[0], p - pts[0]);
    float sign = 1.0f;
    // j trails i by one and starts at the last point, so the closing edge is included.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i) {
      const glm::vec2 e = pts[j] - pts[i];
      const glm::vec2 w = p - pts[i];
      const float ee = glm::dot(e, e);
      // A repeated point makes an edge of zero length; it is then treated as a point to avoid
      // dividing by zero.
      const glm::vec2 b = ee > 0 ? w - e * std::clamp(glm::dot(w, e) / ee, 0.0f, 1.0f) : w;
      d = std::min(d, glm::dot(b, b));
      // Even-odd crossing test folded into the same loop.
      const bool c1 = p.y >= pts[i].y;
      const bool c2 = p.y < pts[j].y;
      const bool c3 = e.x * w.y > e.y * w.x;
      // One end is compared with >= and the other with <, so a ray through a shared vertex is not
      // counted twice and horizontal edges never flip the sign.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
  });
}

Shape Shape::RegularPolygon(glm::vec2 centre, float radius, int sides, float rotation) {
  assert(sides >= 3);
  std::vector<glm::vec2> pts;
  for (int i = 0; i < sides; ++i) {
    const float a =
        rotation + 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
    pts.push_back(centre + radius * glm::vec2(std::cos(a), std::sin(a)));
  }
  return Polygon(std::move(pts));
}

Shape Shape::Star(glm::vec2 centre, float outerRadius, float innerRadius, int points, float rotation) {
  assert(points >= 2);
  std::vector<glm::vec2> pts;
  for (int i = 0; i < 2 * points; ++i) {
    // Outer and inner corners alternate at half steps: 5 points give 10 corners 36 degrees apart,
    // with an outer one at the angle `rotation`.
    const float a = rotation + std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? outerRadius : innerRadius;
    pts.push_back(centre + r * glm::vec2(std::cos(a), std::sin(a)));
  }
  return Polygon(std::move(pts));
}

Shape Shape::Line(glm::vec2 a, glm::vec2 b, float width) {
  const float half = width * 0.5f;
  const Rect bounds = BoundsOf({a, b}).Inflated(half + kEdgeMargin);
  return Shape(bounds, [=](glm::vec2 p) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // When both ends coincide t stays 0, and the stroke becomes a disc around that point.
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t)) - half;
  });
}

Shape Shape::Arc(glm::vec2 centre, float radius, float width, float from, float to) {
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  float span = std::fmod(to - from, kTwoPi);
  if (span < 0) span += kTwoPi;
  // A full turn such as 0 to 2 pi leaves a remainder of 0 and has to be told apart from equal
  // angles, which draw only a round dot.
  if (span == 0 && to != from) span = kTwoPi;
  const float half = width * 0.5f;
  const glm::vec2 e0 = centre + radius * glm::vec2(std::cos(from), std::sin(from));
  const glm::vec2 e1 = centre + radius * glm::vec2(std::cos(from + span), std::sin(from + span));
  // Covers the whole circle even for a short arc, which is larger than needed but still encloses
  // it.
  const Rect bounds =
      Rect{centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}.Inflated(half + kEdgeMargin);
  return Shape(bounds, [=](glm::vec2 p) {
    const glm::vec2 q = p - centre;
    // Measuring the angle from `from` and wrapping it into one turn lets a single comparison with
    // span handle arcs that cross the jump of atan2 at pi.
    float a = std::fmod(std::atan2(q.y, q.x) - from, kTwoPi);
    if (a < 0) a += kTwoPi;
    if (a <= span) return std::abs(glm::length(q) - radius) - half;
    // Past either end the nearer end point decides, which rounds the caps.
    return std::min(glm::length(p - e0), glm::length(p - e1)) - half;
  });
}

Shape Shape::Everywhere(Rect bounds) {
  return Shape(bounds, [](glm::vec2) { return -1e6f; });
}

Shape Shape::Outline(float width) const {
  const float half = width * 0.5f;
  return Shape(bounds_.Inflated(half), [d = distance_, half](glm::vec2 p) { return std::abs(d(p)) - half; });
}

Shape Shape::Offset(float by) const {
  // Shrinking keeps the old bounds, which still enclose the result.
  return Shape(bounds_.Inflated(std::max(by, 0.0f)), [d = distance_, by](glm::vec2 p) { return d(p) - by; });
}

Shape Shape::Union(const Shape& other) const {
  return Shape(bounds_.Union(other.bounds_),
               [a = distance_, b = other.distance_](glm::vec2 p) { return std::min(a(p), b(p)); });
}

Shape Shape::Intersect(const Shape& other) const {
  return Shape(bounds_.Intersection(other.bounds_),
               [a = distance_, b = other.distance_](glm::vec2 p) { return std::max(a(p), b(p)); });
}

Shape Shape::Subtract(const Shape& other) const {
  // Negating the distance swaps the inside and outside of the other shape. Cutting away cannot
  // enlarge this one, so its bounds stay.
  return Shape(bounds_, [a = distance_, b = other.distance_](glm::vec2 p) { return std::max(a(p), -b(p)); });
}

Shape Shape::Rotated(glm::vec2 pivot, float angle) const {
  const Rect& r = bounds_;
  std::vector<glm::vec2> corners{{r.x, r.y}, {r.Right(), r.y}, {r.x, r.Bottom()}, {r.Right(), r.Bottom()}};
  for (glm::vec2& c : corners) c = pivot + RotateVec(c - pivot, angle);
  // The new bounds are the upright box around the turned corners, so they loosen with each
  // rotation: a 100 pixel square turned by 45 degrees gets about 141. Points are turned back by
  // the opposite angle to query the unrotated shape.
  return Shape(BoundsOf(corners), [d = distance_, pivot, angle](glm::vec2 p) {
    return d(pivot + RotateVec(p - pivot, -angle));
  });
}

Shape Shape::Translated(glm::vec2 by) const {
  return Shape(Rect{bounds_.x + by.x, bounds_.y + by.y, bounds_.w, bounds_.h},
               [d = distance_, by](glm::vec2 p) { return d(p - by); });
}

}  // namespace art
