/*
 * Cuts a centred round picture out of a photo and wraps it as a sprite. DiscPicture copies the
 * largest central square pixel by pixel and scales only its alpha by how much of each pixel the
 * circle covers; DiscSprite builds on that result. The photo itself is only read.
 */
#include "platform/render/disc_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

std::shared_ptr<Texture> DiscPicture(const Texture& photo) {
  const int side = std::min(photo.width(), photo.height());
  // Integer division leaves an odd spare pixel on the right or bottom. A 300x200 photo gives side
  // 200, left 50, top 0.
  const int left = (photo.width() - side) / 2;
  const int top = (photo.height() - side) / 2;
  const std::span<const std::uint8_t> source = photo.rgbaTopDown();
  std::vector<std::uint8_t> disc(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
  const float radius = static_cast<float>(side) / 2.0f;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::size_t from = (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(photo.width()) +
                                static_cast<std::size_t>(left + x)) *
                               4;
      const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + x) * 4;
      // Coverage of the pixel by the disc, from the distance of its centre to the rim: a soft edge of
      // one pixel instead of a staircase.
      const float dx = static_cast<float>(x) + 0.5f - radius;
      const float dy = static_cast<float>(y) + 0.5f - radius;
      // For side 4 the radius is 2: the corner pixel's centre lies 2.12 from the middle, so
      // coverage is 0.38 and an opaque 255 becomes 97.
      const float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      disc[to + 0] = source[from + 0];
      disc[to + 1] = source[from + 1];
      disc[to + 2] = source[from + 2];
      // Multiplying keeps transparency the photo already had; the colours are not premultiplied.
      disc[to + 3] = static_cast<std::uint8_t>(std::lround(static_cast<float>(source[from + 3]) * coverage));
    }
  }
  std::shared_ptr<Texture> result = Texture::Adopt(side, side, std::move(disc));
  result->name = photo.name;
  result->smooth = photo.smooth;
  return result;
}

Sprite DiscSprite(const Texture& photo) {
  std::shared_ptr<Texture> disc = DiscPicture(photo);
  // Measured before the next statement moves the pointer away, after which disc is null.
  const Rect whole{0, 0, static_cast<float>(disc->width()), static_cast<float>(disc->height())};
  Sprite sprite = Sprite::Create(std::move(disc), 100.0f, {0.5f, 0.5f});
  sprite.rect = whole;
  return sprite;
}

}  // namespace engine
