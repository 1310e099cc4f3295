#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <vector>

namespace art {

// An axis-aligned rectangle in pixel units (x right, y down).
struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  float Right() const { return x + w; }
  float Bottom() const { return y + h; }
  glm::vec2 Centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
  Rect Inflated(float by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
  Rect Union(const Rect& o) const;
  Rect Intersection(const Rect& o) const;
  bool Empty() const { return w <= 0 || h <= 0; }
};

// A region of the plane given by its signed distance in pixels: negative inside, positive outside, zero on
// the edge. Anti-aliasing falls out of the distance (a pixel centre half a pixel outside the edge is half
// covered), and outlines, unions and cut-outs are one line each. Combined shapes only keep an exact
// distance near their edges, which is all that coverage needs.
class Shape {
 public:
  using DistanceFn = std::function<float(glm::vec2)>;

  // `bounds` must contain every point whose distance is below 0.5 (the last partly covered pixel).
  Shape(Rect bounds, DistanceFn distance);

  static Shape Circle(glm::vec2 centre, float radius);
  static Shape Ellipse(glm::vec2 centre, glm::vec2 radii);
  static Shape Ring(glm::vec2 centre, float innerRadius, float outerRadius);
  static Shape Box(Rect r);
  static Shape RoundRect(Rect r, float cornerRadius);
  // Any simple or self-intersecting closed polygon (even-odd rule); at least three points.
  static Shape Polygon(std::vector<glm::vec2> points);
  static Shape RegularPolygon(glm::vec2 centre, float radius, int sides, float rotation);
  static Shape Star(glm::vec2 centre, float outerRadius, float innerRadius, int points, float rotation);
  // A straight stroke with round ends.
  static Shape Line(glm::vec2 a, glm::vec2 b, float width);
  // A circular stroke with round ends from angle `from` to angle `to`. Angles here and everywhere in this
  // library are radians in image coordinates: 0 points right, pi/2 points down, so growing angles turn
  // clockwise on the screen. The arc runs from `from` towards growing angles up to `to`.
  static Shape Arc(glm::vec2 centre, float radius, float width, float from, float to);
  // Everything (for clips that fill an image).
  static Shape Everywhere(Rect bounds);

  float Distance(glm::vec2 p) const { return distance_(p); }
  const Rect& Bounds() const { return bounds_; }

  // The band of `width` centred on this shape's edge.
  Shape Outline(float width) const;
  // Grown by `by` pixels (negative shrinks).
  Shape Offset(float by) const;
  Shape Union(const Shape& other) const;
  Shape Intersect(const Shape& other) const;
  Shape Subtract(const Shape& other) const;
  // Rotated by `angle` radians about `pivot` (clockwise on the screen, as y points down).
  Shape Rotated(glm::vec2 pivot, float angle) const;
  Shape Translated(glm::vec2 by) const;

 private:
  Rect bounds_;
  DistanceFn distance_;
};

}  // namespace art
