#pragma once
// Colours as the game writes them: floating-point channels in 0..1, with the byte form used by pixels.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Color32&, const Color32&) = default;
};

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f)
      : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }

  static Color FromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255);
  static Color From32(Color32 c) { return FromBytes(c.r, c.g, c.b, c.a); }
  // "#rrggbb" or "#rrggbbaa" (the leading '#' is required); nothing for anything else.
  static std::optional<Color> FromHex(std::string_view text);
  // The colour names rich text accepts ("red", "white", ...), or a hex form as FromHex.
  static std::optional<Color> FromHtml(std::string_view text);
  // Channels are clamped to 0..1 and rounded to the nearest byte.
  Color32 To32() const;

  Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  static Color Lerp(const Color& from, const Color& to, float t);

  friend constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
  }
  friend constexpr Color operator*(const Color& x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
  friend constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
