/*
 * Keeps a picture as RGBA bytes with the top row first, while pixel coordinates count from the
 * bottom; Offset converts between the two for single-pixel access. Pixel writes change memory but
 * not the version, so drawing targets learn of them through Apply. Reinitialize, which LoadImage
 * ends in, replaces size and pixels and raises the version itself.
 */
#include "platform/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace engine {

// The buffer is sized from the raised width_ and height_, so those two members must stay declared
// before pixels_.
Texture::Texture(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

std::shared_ptr<Texture> Texture::Create(int width, int height, std::span<const std::uint8_t> rgba) {
  auto texture = std::make_shared<Texture>(width, height);
  // Copies the smaller of the two sizes, so surplus input is dropped and missing bytes stay zero.
  std::memcpy(texture->pixels_.data(), rgba.data(), std::min(rgba.size(), texture->pixels_.size()));
  return texture;
}

std::shared_ptr<Texture> Texture::Adopt(int width, int height, std::vector<std::uint8_t>&& rgba) {
  auto texture = std::make_shared<Texture>(width, height);
  // On a match the buffer moves in without a copy. The comparison uses the raised size, so a width
  // of 0 counts as 1.
  if (rgba.size() == texture->pixels_.size()) texture->pixels_ = std::move(rgba);
  return texture;
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill) {
  auto texture = std::make_shared<Texture>(width, height);
  const Color32 c = fill.To32();
  for (std::size_t i = 0; i < texture->pixels_.size(); i += 4) {
    texture->pixels_[i] = c.r;
    texture->pixels_[i + 1] = c.g;
    texture->pixels_[i + 2] = c.b;
    texture->pixels_[i + 3] = c.a;
  }
  return texture;
}

// Copies the current pixels, including edits not yet applied. The copy starts with its own version
// and identity, so a cache sees a separate texture.
std::shared_ptr<Texture> Texture::Clone() const {
  auto copy = Create(width_, height_, std::span<const std::uint8_t>(pixels_));
  copy->name = name;
  copy->smooth = smooth;
  return copy;
}

// Counts pixels in the callers' bottom-up lists, whereas Offset counts bytes in storage. In a 4x3
// texture, pixel (1, 0) has index 1 but offset (2 * 4 + 1) * 4 = 36.
std::size_t Texture::Index(int x, int y) const {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

std::size_t Texture::Offset(int x, int y) const {
  // Storage is top row first; callers speak bottom-up.
  const int row = height_ - 1 - y;
  return (static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
}

Color32 Texture::GetPixel32(int x, int y) const {
  // Offset does no range check, so coordinates are brought inside first.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const std::uint8_t* p = pixels_.data() + Offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

Color Texture::GetPixel(int x, int y) const {
  return Color::From32(GetPixel32(x, y));
}

void Texture::SetPixel32(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = pixels_.data() + Offset(x, y);
  p[0] = color.r;
  p[1] = color.g;
  p[2] = color.b;
  p[3] = color.a;
}

void Texture::SetPixel(int x, int y, const Color& color) {
  SetPixel32(x, y, color.To32());
}

std::vector<Color32> Texture::GetPixels32() const {
  std::vector<Color32> out;
  out.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) out.push_back(GetPixel32(x, y));
  }
  return out;
}

std::vector<Color> Texture::GetPixels() const {
  std::vector<Color> out;
  out.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (const Color32& c : GetPixels32()) out.push_back(Color::From32(c));
  return out;
}

bool Texture::SetPixels32(std::span<const Color32> pixels) {
  // The size is checked before the first write, so a refused list changes nothing.
  if (pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) return false;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) SetPixel32(x, y, pixels[Index(x, y)]);
  }
  return true;
}

bool Texture::SetPixels(std::span<const Color> pixels) {
  if (pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) return false;
  for (int y = 0; y < height_; ++y) {
    // Each colour passes through To32, so it is stored with 8 bits per channel.
    for (int x = 0; x < width_; ++x) SetPixel(x, y, pixels[Index(x, y)]);
  }
  return true;
}

void Texture::Reinitialize(int width, int height, std::span<const std::uint8_t> rgba) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  // Zeroing first leaves the part a short buffer does not cover transparent. `rgba` must not point
  // into this texture's own pixels, since they are overwritten here before the copy.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
  std::memcpy(pixels_.data(), rgba.data(), std::min(rgba.size(), pixels_.size()));
  ++version_;
}

bool Texture::LoadImage(std::span<const std::uint8_t> encoded) {
  // SDL takes the length as an int, so larger sizes are refused before the cast.
  if (encoded.empty() || encoded.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  SDL_RWops* stream = SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size()));
  if (!stream) return false;
  // The 1 makes SDL_image close the stream, on failure too.
  SDL_Surface* decoded = IMG_Load_RW(stream, 1);
  if (!decoded) return false;
  // Dimensions are tested before conversion, so an oversized picture never gets a second RGBA
  // copy.
  const bool fits =
      decoded->w > 0 && decoded->h > 0 && decoded->w <= kMaxImageSide && decoded->h <= kMaxImageSide;
  SDL_Surface* rgba = fits ? SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  SDL_FreeSurface(decoded);
  if (!rgba) return false;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // Surface rows may carry padding, so they are copied one by one into a tight buffer.
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  // Every refusal has returned by now, which is why bad data leaves the old picture intact.
  Reinitialize(rgba->w, rgba->h, pixels);
  SDL_FreeSurface(rgba);
  return true;
}

}  // namespace engine
