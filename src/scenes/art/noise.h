#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

namespace art {

// Smooth value noise from a hash of the lattice point, so the same seed gives the same texture on every
// machine and no table or generator state is kept.
class ValueNoise {
 public:
  explicit ValueNoise(uint32_t seed) : seed_(seed) {}

  // In [0, 1], one feature per unit of p.
  float At(glm::vec2 p) const;
  // Octaves of At at doubling frequency and halving weight, still in [0, 1].
  float Fractal(glm::vec2 p, int octaves) const;
  // A hash of a lattice point in [0, 1), for scattering things (tufts, sparkles) without a generator.
  float Hash(int x, int y) const;

 private:
  uint32_t seed_;
};

}  // namespace art
