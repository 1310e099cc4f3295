#include "platform/engine/random.h"

namespace engine {

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Rejection sampling keeps the result exactly uniform.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  std::uint64_t draw = engine_();
  while (draw >= limit) draw = engine_();
  return static_cast<int>(min + static_cast<std::int64_t>(draw % span));
}

float Random::value() {
  // 24 random bits give every representable float step in [0, 1) with equal weight.
  return static_cast<float>(engine_() >> 40) * (1.0f / 16777216.0f);
}

float Random::Range(float min, float max) {
  const float t = static_cast<float>(engine_() >> 40) * (1.0f / 16777215.0f);
  return min + (max - min) * t;
}

}  // namespace engine
