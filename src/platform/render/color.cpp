/*
 * Turns text and bytes into floating-point colours and back. FromHtml hands text with a leading
 * '#' to FromHex and looks up the rest in a fixed table; both end in FromBytes, which divides by
 * 255. To32 is the way back, and text that does not parse gives nullopt rather than a default
 * colour.
 */
#include "platform/render/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace engine {
namespace {

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::uint8_t ToByte(float channel) {
  // Clamping comes first because a value outside 0..255 would not fit the byte. 0.5 becomes 127.5
  // and rounds to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Color Color::FromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
  return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
          static_cast<float>(blue) / 255.0f, static_cast<float>(alpha) / 255.0f};
}

std::optional<Color> Color::FromHex(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  // Alpha starts at 255, so the six-digit form is opaque.
  std::array<std::uint8_t, 4> bytes{0, 0, 0, 255};
  // i steps over digit pairs behind the '#': in "#ff8000", i = 2 reads '8' and '0' and stores 128
  // in bytes[1].
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const auto high = HexDigit(text[i + 1]);
    const auto low = HexDigit(text[i + 2]);
    if (!high || !low) return std::nullopt;
    bytes[i / 2] = static_cast<std::uint8_t>(*high * 16 + *low);
  }
  return FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::optional<Color> Color::FromHtml(std::string_view text) {
  if (!text.empty() && text[0] == '#') return FromHex(text);
  static constexpr std::array<std::pair<std::string_view, Color32>, 16> kNames{{
      {"black", {0, 0, 0, 255}},
      {"white", {255, 255, 255, 255}},
      {"red", {255, 0, 0, 255}},
      {"green", {0, 128, 0, 255}},
      {"lime", {0, 255, 0, 255}},
      {"blue", {0, 0, 255, 255}},
      {"yellow", {255, 255, 0, 255}},
      {"cyan", {0, 255, 255, 255}},
      {"aqua", {0, 255, 255, 255}},
      {"magenta", {255, 0, 255, 255}},
      {"grey", {128, 128, 128, 255}},
      {"gray", {128, 128, 128, 255}},
      {"orange", {255, 165, 0, 255}},
      {"purple", {128, 0, 128, 255}},
      {"brown", {165, 42, 42, 255}},
      {"navy", {0, 0, 128, 255}},
  }};
  // The match is exact and case-sensitive; empty text also ends up here and finds nothing. "green"
  // is half-bright here, unlike Color::Green(), which equals "lime".
  for (const auto& [name, value] : kNames) {
    if (name == text) return From32(value);
  }
  return std::nullopt;
}

Color32 Color::To32() const {
  return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

Color Color::Lerp(const Color& from, const Color& to, float t) {
  // Values of t outside 0..1 give an end colour, not an extrapolated one.
  t = std::clamp(t, 0.0f, 1.0f);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

}  // namespace engine
