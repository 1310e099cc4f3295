#include "scenes/art/noise.h"

#include <cmath>

namespace art {

float ValueNoise::Hash(int x, int y) const {
  // A small integer mixer (lowbias32); the lattice coordinates and the seed are folded in first.
  uint32_t h =
      static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed_ * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

float ValueNoise::At(glm::vec2 p) const {
  const float fx = std::floor(p.x), fy = std::floor(p.y);
  const int x = static_cast<int>(fx), y = static_cast<int>(fy);
  float tx = p.x - fx, ty = p.y - fy;
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  const float a = Hash(x, y), b = Hash(x + 1, y), c = Hash(x, y + 1), d = Hash(x + 1, y + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float ValueNoise::Fractal(glm::vec2 p, int octaves) const {
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += At(p) * weight;
    total += weight;
    // Shift each octave so the lattices do not line up at the origin.
    p = p * 2.0f + glm::vec2(17.3f, 5.9f);
    weight *= 0.5f;
  }
  return total > 0 ? sum / total : 0.5f;
}

}  // namespace art
