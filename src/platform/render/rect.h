#pragma once
// An axis-aligned rectangle: a position (its minimum corner) and a size.

#include <algorithm>
#include <glm/vec2.hpp>

namespace engine {

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  static Rect MinMax(glm::vec2 min, glm::vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  glm::vec2 min() const { return {x, y}; }
  glm::vec2 max() const { return {x + width, y + height}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool empty() const { return width <= 0 || height <= 0; }

  // Edges are inside, so a point on a shared border belongs to both rectangles.
  bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Rect Intersect(const Rect& other) const {
    const glm::vec2 lo{std::max(x, other.x), std::max(y, other.y)};
    const glm::vec2 hi{std::min(xMax(), other.xMax()), std::min(yMax(), other.yMax())};
    return MinMax(lo, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
