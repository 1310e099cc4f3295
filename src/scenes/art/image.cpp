/*
 * Holds a picture as one row-major array of Color and gives access to it by pixel, as raw bytes or
 * as an average. At and Set find a pixel at y * width + x and check the range only by assert, so
 * callers must keep coordinates inside the image.
 */
#include "scenes/art/image.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace art {

static_assert(sizeof(Color) == 4, "pixels are handed to SDL as packed RGBA32");

Image::Image(int width, int height, Color fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {
  assert(width >= 0 && height >= 0);
}

Color Image::At(int x, int y) const {
  assert(Contains(x, y));
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Image::Set(int x, int y, Color c) {
  assert(Contains(x, y));
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = c;
}

void Image::Fill(Color c) {
  std::fill(pixels_.begin(), pixels_.end(), c);
}

const uint8_t* Image::data() const {
  return reinterpret_cast<const uint8_t*>(pixels_.data());
}

uint8_t* Image::data() {
  return reinterpret_cast<uint8_t*>(pixels_.data());
}

// Weights each colour by its alpha so that transparent pixels do not tint the result, while alpha
// is averaged over all pixels. One opaque red and one transparent pixel give full red at alpha
// 128.
Color Image::MeanColor() const {
  if (pixels_.empty()) return colors::kTransparent;
  double r = 0, g = 0, b = 0, a = 0;
  for (Color c : pixels_) {
    const double w = c.a;
    r += c.r * w;
    g += c.g * w;
    b += c.b * w;
    a += w;
  }
  // With every pixel transparent the weights sum to zero and the divisions below would fail.
  if (a <= 0) return colors::kTransparent;
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(v)); };
  return {byte(r / a), byte(g / a), byte(b / a), byte(a / static_cast<double>(pixels_.size()))};
}

}  // namespace art
