#pragma once

#include <cstdint>
#include <random>

namespace engine {

// One seeded generator per device; the same seed gives the same run.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}

  // Uniform integer in [min, max); returns min when the range is empty.
  int Range(int min, int max);
  // Uniform float in [min, max].
  float Range(float min, float max);
  // Uniform float in [0, 1).
  float value();

  void Reseed(std::uint64_t seed) { engine_.seed(seed); }

 private:
  // Distributions are written out by hand: the standard ones differ between library versions, and a
  // run must replay the same on every build.
  std::mt19937_64 engine_;
};

}  // namespace engine
