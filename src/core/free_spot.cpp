#include "core/free_spot.h"

#include <cmath>
#include <limits>
#include <vector>

namespace core {
namespace {

bool InArea(glm::vec2 p, const Area& area) {
  return std::abs(p.x) <= area.halfExtents.x && std::abs(p.y) <= area.halfExtents.y;
}

float Distance(glm::vec2 a, glm::vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

std::optional<glm::vec2> NearestFreeSpot(glm::vec2 wanted, float radius, std::span<const Disc> others,
                                         const Area& area, float gap) {
  // Each other piece keeps the new one's centre out of a circle of the two radii (and the gap). The
  // nearest point outside all of them is `wanted` itself, or lies on one circle straight out from
  // `wanted`, or where two circles cross, or where a circle meets the area's edge; each candidate is
  // tested against every circle and the area.
  std::vector<Disc> keepOut;
  keepOut.reserve(others.size());
  for (const Disc& other : others) keepOut.push_back({other.centre, other.radius + radius + gap});
  // A candidate lands a hair outside the circles it was built on, so rounding never puts it inside.
  const float slack = gap * 0.5f;
  const auto isFree = [&](glm::vec2 p) {
    if (!InArea(p, area)) return false;
    for (const Disc& k : keepOut) {
      if (Distance(p, k.centre) < k.radius - slack) return false;
    }
    return true;
  };

  std::optional<glm::vec2> best;
  float bestDistance = std::numeric_limits<float>::max();
  const auto consider = [&](glm::vec2 p) {
    const float d = Distance(p, wanted);
    if (d < bestDistance && isFree(p)) {
      best = p;
      bestDistance = d;
    }
  };

  consider(wanted);
  if (best) return best;
  for (const Disc& k : keepOut) {
    const glm::vec2 away = wanted - k.centre;
    const float length = std::hypot(away.x, away.y);
    if (length >= 1e-6f) {
      consider(k.centre + away * (k.radius / length));
      continue;
    }
    // A piece exactly on the wanted point gives no direction: every point of its circle is as near, so
    // try a fixed set of them (the same on every device).
    for (int step = 0; step < 8; ++step) {
      const float angle = static_cast<float>(step) * 0.785398163f;
      consider(k.centre + k.radius * glm::vec2(std::cos(angle), std::sin(angle)));
    }
  }
  // Where a circle meets the area's edge: the nearest free point when the way straight out is off it.
  for (const Disc& k : keepOut) {
    for (int axis = 0; axis < 2; ++axis) {
      for (const float edge : {-area.halfExtents[axis], area.halfExtents[axis]}) {
        const float offset = edge - k.centre[axis];
        if (std::abs(offset) > k.radius) continue;
        const float along = std::sqrt(k.radius * k.radius - offset * offset);
        for (const float side : {-along, along}) {
          glm::vec2 p = k.centre;
          p[axis] = edge;
          p[1 - axis] += side;
          consider(p);
        }
      }
    }
  }
  for (std::size_t a = 0; a < keepOut.size(); ++a) {
    for (std::size_t b = a + 1; b < keepOut.size(); ++b) {
      const Disc& p = keepOut[a];
      const Disc& q = keepOut[b];
      const float d = Distance(p.centre, q.centre);
      if (d < 1e-6f || d > p.radius + q.radius || d < std::abs(p.radius - q.radius)) continue;
      const float along = (p.radius * p.radius - q.radius * q.radius + d * d) / (2.0f * d);
      const float across = std::sqrt(std::max(0.0f, p.radius * p.radius - along * along));
      const glm::vec2 unit = (q.centre - p.centre) / d;
      const glm::vec2 foot = p.centre + unit * along;
      const glm::vec2 normal(-unit.y, unit.x);
      consider(foot + normal * across);
      consider(foot - normal * across);
    }
  }
  return best;
}

}  // namespace core
