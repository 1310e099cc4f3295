#pragma once

#include <cstdint>

namespace art {

// One pixel: 8-bit channels in memory order R, G, B, A with straight (not premultiplied) alpha, which is
// what PNG files and SDL's RGBA32 surfaces hold, so an image's buffer can be handed to SDL as it is.
struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  // 0xRRGGBB, fully opaque.
  static constexpr Color Hex(uint32_t rgb, uint8_t alpha = 255) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
            alpha};
  }
  constexpr Color WithAlpha(uint8_t alpha) const { return {r, g, b, alpha}; }
  // Opacity scaled by f (0..1), for shadows and glazes drawn from a base colour.
  Color Faded(float f) const;
  // Towards white / black by t (0..1), alpha kept.
  Color Lighter(float t) const;
  Color Darker(float t) const;

  friend constexpr bool operator==(Color, Color) = default;
};

// Straight interpolation of every channel (t = 0 gives a, t = 1 gives b). Colours with different alpha
// are mixed premultiplied, so a transparent end does not drag its (invisible) colour into the mix.
Color Mix(Color a, Color b, float t);

// Source-over composition of `src` with an extra coverage factor (0..1) onto `dst`.
Color BlendOver(Color dst, Color src, float coverage);

namespace colors {
inline constexpr Color kTransparent{0, 0, 0, 0};
inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kBlack{0, 0, 0, 255};
}  // namespace colors

}  // namespace art
