#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenes/art/color.h"

namespace art {

// An RGBA8 pixel buffer, row 0 at the top. Pixels are stored row-major without padding, so data() can be
// wrapped by an SDL_Surface of format SDL_PIXELFORMAT_RGBA32 with pitch 4 * width.
class Image {
 public:
  Image() = default;
  Image(int width, int height, Color fill = colors::kTransparent);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Asserts that (x, y) lies inside the image.
  Color At(int x, int y) const;
  void Set(int x, int y, Color c);
  void Fill(Color c);

  const std::vector<Color>& pixels() const { return pixels_; }
  std::vector<Color>& pixels() { return pixels_; }
  const uint8_t* data() const;
  uint8_t* data();
  size_t pitch() const { return static_cast<size_t>(width_) * sizeof(Color); }

  // Average of every pixel, alpha-weighted for the colour channels; a quick fingerprint for comparisons.
  Color MeanColor() const;

  friend bool operator==(const Image&, const Image&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Color> pixels_;
};

}  // namespace art
