/*
 * Does the arithmetic behind Color in floats and rounds back to bytes through ToByte. Lighter and
 * Darker call Mix with a target of the same alpha, which keeps alpha unchanged. Mix and BlendOver
 * weight channels by alpha, then divide by the resulting alpha to return to straight colour.
 */
#include "scenes/art/color.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

// Clamped to be non-negative first, so adding one half and truncating rounds correctly; lround costs a
// library call per channel in the inner loop of every fill.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace

Color Color::Faded(float f) const {
  return WithAlpha(ToByte(static_cast<float>(a) * f));
}

Color Color::Lighter(float t) const {
  return Mix(*this, colors::kWhite.WithAlpha(a), t);
}

Color Color::Darker(float t) const {
  return Mix(*this, colors::kBlack.WithAlpha(a), t);
}

Color Mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float aa = static_cast<float>(a.a) / 255.0f;
  const float ba = static_cast<float>(b.a) / 255.0f;
  const float oa = aa + (ba - aa) * t;
  // Guards the division by oa below. Opaque red mixed halfway with transparent gives (255 * 0.5) /
  // 0.5, so it stays full red at alpha 128.
  if (oa <= 0.0f) return colors::kTransparent;
  auto channel = [&](uint8_t x, uint8_t y) {
    const float px = static_cast<float>(x) * aa;
    const float py = static_cast<float>(y) * ba;
    return ToByte((px + (py - px) * t) / oa);
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), ToByte(oa * 255.0f)};
}

Color BlendOver(Color dst, Color src, float coverage) {
  const float sa = static_cast<float>(src.a) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
  if (sa <= 0.0f) return dst;
  if (sa >= 1.0f) return src;
  const float da = static_cast<float>(dst.a) / 255.0f;
  // What still shows of dst. White at half coverage over opaque black has sa = keep = 0.5 and oa =
  // 1, giving grey 128.
  const float keep = da * (1.0f - sa);
  const float oa = sa + keep;
  auto channel = [&](uint8_t s, uint8_t d) {
    return ToByte((static_cast<float>(s) * sa + static_cast<float>(d) * keep) / oa);
  };
  return {channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b), ToByte(oa * 255.0f)};
}

}  // namespace art
