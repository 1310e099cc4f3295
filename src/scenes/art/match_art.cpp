/*
 * Draws two white pictures on transparent squares, with lengths taken as fractions of the side so
 * one layout fits any size, painting through a Canvas into the Image that is returned.
 */
#include "scenes/art/match_art.h"

#include <cassert>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "scenes/art/canvas.h"

namespace art {

Image ClockRing(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  canvas.FillRing(canvas.Centre(), s * 0.40f, s * 0.49f, Color::Hex(0xffffff));
  return image;
}

Image Spinner(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  constexpr int kDots = 8;
  for (int i = 0; i < kDots; ++i) {
    const float angle = glm::two_pi<float>() * static_cast<float>(i) / kDots;
    const glm::vec2 at = canvas.Centre() + glm::vec2(std::cos(angle), std::sin(angle)) * (s * 0.36f);
    // Multiplying before dividing keeps the integer steps: alpha runs 60, 87 and so on up to
    // exactly 255.
    const auto alpha = static_cast<uint8_t>(60 + 195 * i / (kDots - 1));
    canvas.FillCircle(at, s * (0.05f + 0.006f * static_cast<float>(i)), Color::Hex(0xffffff, alpha));
  }
  return image;
}

}  // namespace art
