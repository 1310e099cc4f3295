/*
 * Evaluates a paint's colour at a point. The factories precompute what their kind needs, such as a
 * gradient's scaled axis or a stripe's direction, and At then picks the branch by the variant's
 * type and blends between colours.
 */
#include "scenes/art/paint.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>

namespace art {
namespace {

// Stops must be non-empty and in ascending order. Two stops at the same position make a hard edge,
// because the loop moves straight on to the later colour past it.
Color Sample(const std::vector<ColorStop>& stops, float t) {
  if (t <= stops.front().at) return stops.front().color;
  if (t >= stops.back().at) return stops.back().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const float span = stops[i].at - stops[i - 1].at;
      return Mix(stops[i - 1].color, stops[i].color, span > 0 ? (t - stops[i - 1].at) / span : 1.0f);
    }
  }
  return stops.back().color;
}

}  // namespace

Paint Paint::Linear(glm::vec2 from, glm::vec2 to, std::vector<ColorStop> stops) {
  assert(!stops.empty());
  const glm::vec2 d = to - from;
  const float len2 = glm::dot(d, d);
  // Dividing by the squared length makes the dot product in At run from 0 at `from` to 1 at `to`:
  // from (0, 0) to (0, 10), the point (3, 4) gives 0.4. Coinciding ends give a zero axis, so t is
  // 0 everywhere.
  return Paint(Gradient{from, len2 > 0 ? d / len2 : glm::vec2(0), 0.0f, std::move(stops)});
}

Paint Paint::Linear(glm::vec2 from, glm::vec2 to, Color a, Color b) {
  return Linear(from, to, {{0, a}, {1, b}});
}

Paint Paint::Radial(glm::vec2 centre, float radius, std::vector<ColorStop> stops) {
  // A radius of 0 would make At treat the gradient as linear.
  assert(!stops.empty() && radius > 0);
  return Paint(Gradient{centre, glm::vec2(0), radius, std::move(stops)});
}

Paint Paint::Radial(glm::vec2 centre, float radius, Color inner, Color outer) {
  return Radial(centre, radius, {{0, inner}, {1, outer}});
}

Paint Paint::Stripes(Color a, Color b, float period, float angle, float duty, float phase) {
  assert(period > 0);
  return Paint(Bands{a, b, period, std::clamp(duty, 0.0f, 1.0f), phase, {std::cos(angle), std::sin(angle)}});
}

Paint Paint::Noise(Color a, Color b, float scale, uint32_t seed, int octaves) {
  assert(scale > 0);
  return Paint(Textured{a, b, scale, octaves, ValueNoise(seed)});
}

Color Paint::At(glm::vec2 p) const {
  if (const auto* s = std::get_if<Solid>(&kind_)) return s->color;
  if (const auto* g = std::get_if<Gradient>(&kind_)) {
    const float t = g->radius > 0 ? glm::length(p - g->origin) / g->radius : glm::dot(p - g->origin, g->axis);
    return Sample(g->stops, t);
  }
  if (const auto* s = std::get_if<Bands>(&kind_)) {
    // Position within the period in pixels, then the signed distance to the nearer band edge, so the edge
    // pixel gets the share of each band that covers it.
    const float u = glm::dot(p, s->direction) + s->phase * s->period;
    // floor keeps f within one period for negative u too: with a period of 10, u = -3 gives 7.
    const float f = u - std::floor(u / s->period) * s->period;
    const float edgeA = s->duty * s->period;
    float inA;
    if (f < edgeA) {
      inA = std::min(f, edgeA - f);
    } else {
      inA = -std::min(f - edgeA, s->period - f);
    }
    // With period 10 and duty 0.5, f = 0.3 lies 0.3 inside `a` and gets 80% of it, f = 9.8 lies
    // 0.2 outside and gets 30%.
    return Mix(s->b, s->a, std::clamp(inA + 0.5f, 0.0f, 1.0f));
  }
  const auto& n = std::get<Textured>(kind_);
  return Mix(n.a, n.b, n.noise.Fractal(p / n.scale, n.octaves));
}

}  // namespace art
