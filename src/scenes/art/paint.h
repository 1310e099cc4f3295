#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <utility>
#include <variant>
#include <vector>

#include "scenes/art/color.h"
#include "scenes/art/noise.h"

namespace art {

struct ColorStop {
  float at = 0;  // 0..1 along the gradient
  Color color;
};

// What fills a shape: a solid colour, a gradient, stripes or a noise texture, each a colour per point.
// A Color converts to a solid paint, so every drawing call can take a plain colour.
class Paint {
 public:
  // Implicit on purpose: wherever a paint is asked for, a colour will do.
  Paint(Color solid) : kind_(Solid{solid}) {}

  // From `from` (stop 0) to `to` (stop 1), constant beyond both ends.
  static Paint Linear(glm::vec2 from, glm::vec2 to, std::vector<ColorStop> stops);
  static Paint Linear(glm::vec2 from, glm::vec2 to, Color a, Color b);
  static Paint Radial(glm::vec2 centre, float radius, std::vector<ColorStop> stops);
  static Paint Radial(glm::vec2 centre, float radius, Color inner, Color outer);
  // Parallel bands of `a` and `b`, `period` pixels apart, `a` taking the fraction `duty` of each period;
  // `angle` turns the bands (0: vertical bands side by side along x). Band edges are anti-aliased.
  static Paint Stripes(Color a, Color b, float period, float angle = 0, float duty = 0.5f, float phase = 0);
  // Between `a` and `b` by fractal value noise with features `scale` pixels across.
  static Paint Noise(Color a, Color b, float scale, uint32_t seed, int octaves = 3);

  Color At(glm::vec2 p) const;

 private:
  struct Solid {
    Color color;
  };
  struct Gradient {
    glm::vec2 origin;
    glm::vec2 axis;  // linear: from -> to divided by its squared length; radial: unused
    float radius;    // radial only; 0 marks a linear gradient
    std::vector<ColorStop> stops;
  };
  struct Bands {
    Color a, b;
    float period, duty, phase;
    glm::vec2 direction;
  };
  struct Textured {
    Color a, b;
    float scale;
    int octaves;
    ValueNoise noise;
  };
  explicit Paint(std::variant<Solid, Gradient, Bands, Textured> kind) : kind_(std::move(kind)) {}

  std::variant<Solid, Gradient, Bands, Textured> kind_;
};

}  // namespace art
