#pragma once
// A picture in memory with pixel access. Edits are made to the pixels in memory and reach the screen after
// Apply(), as on the engine the game was written against.
//
// Coordinates: pixel (0, 0) is the bottom-left corner and y grows upwards, as in screen space. The byte
// interface (Create, rgbaTopDown) uses the order image files and generated art use: rows top first,
// four bytes R, G, B, A per pixel.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/render/color.h"

namespace engine {

class Texture {
 public:
  // A transparent texture. Sizes below 1 are raised to 1.
  Texture(int width, int height);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // `rgba` holds width * height * 4 bytes, rows top first; a shorter buffer leaves the rest transparent.
  static std::shared_ptr<Texture> Create(int width, int height, std::span<const std::uint8_t> rgba);
  // Takes the buffer over (rows top first); a buffer of the wrong size is replaced by transparency.
  static std::shared_ptr<Texture> Adopt(int width, int height, std::vector<std::uint8_t>&& rgba);
  static std::shared_ptr<Texture> Create(int width, int height, Color fill);
  std::shared_ptr<Texture> Clone() const;

  std::string name;
  // Smooth (bilinear) sampling where the target supports it; pixel art sets false.
  bool smooth = true;

  int width() const { return width_; }
  int height() const { return height_; }

  // Coordinates outside the texture are clamped to its edge.
  Color GetPixel(int x, int y) const;
  Color32 GetPixel32(int x, int y) const;
  // Coordinates outside the texture are ignored.
  void SetPixel(int x, int y, const Color& color);
  void SetPixel32(int x, int y, Color32 color);
  // Every pixel, rows bottom first (index = y * width + x).
  std::vector<Color> GetPixels() const;
  std::vector<Color32> GetPixels32() const;
  // Sizes other than width * height are refused (false).
  bool SetPixels(std::span<const Color> pixels);
  bool SetPixels32(std::span<const Color32> pixels);
  // Replaces the picture with an encoded image (PNG, JPEG, ...), e.g. a downloaded profile picture, and
  // applies it. Data that does not decode, or decodes larger than kMaxImageSide on a side, is refused
  // (false) and leaves the texture as it was.
  bool LoadImage(std::span<const std::uint8_t> encoded);
  static constexpr int kMaxImageSide = 4096;
  // Replaces the size and every pixel (rows top first, as Create).
  void Reinitialize(int width, int height, std::span<const std::uint8_t> rgba);

  // Publishes the pixel edits to the screen.
  void Apply() { ++version_; }
  // Counts Apply calls (and re-initialisations); drawing targets re-upload when it changes.
  std::uint64_t version() const { return version_; }

  // The pixels, rows top first, four bytes per pixel.
  std::span<const std::uint8_t> rgbaTopDown() const { return {pixels_.data(), pixels_.size()}; }
  // Identity that outlives the texture, so a cache can tell a dead texture from a new one at the same
  // address.
  std::weak_ptr<const int> identity() const { return identity_; }

 private:
  std::size_t Offset(int x, int y) const;
  std::size_t Index(int x, int y) const;  // in a bottom-up pixel list

  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 1;
  std::shared_ptr<const int> identity_ = std::make_shared<const int>(0);
};

}  // namespace engine
