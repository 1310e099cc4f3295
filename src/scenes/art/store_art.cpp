#include "scenes/art/store_art.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "scenes/art/canvas.h"
#include "scenes/art/font_library.h"

namespace art {

Image StoreButtonFace(FontLibrary* fonts, std::string_view word, Color base, int width, int height) {
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float radius = h * 0.3f;
  const float lip = h * 0.08f;
  canvas.FillRoundRect(canvas.Bounds(), radius, base.Darker(0.45f));
  const Rect face{h * 0.03f, h * 0.03f, w - h * 0.06f, h * 0.94f - lip};
  canvas.FillRoundRect(
      face, radius * 0.95f,
      Paint::Linear({0, face.y}, {0, face.Bottom()}, base.Lighter(0.18f), base.Darker(0.06f)));
  canvas.SetClip(Shape::RoundRect(face, radius * 0.95f));
  canvas.FillRect(Rect{face.x, face.y, face.w, face.h * 0.46f},
                  Paint::Linear({0, face.y}, {0, face.y + face.h * 0.46f}, Color::Hex(0xffffff, 80),
                                Color::Hex(0xffffff, 18)));
  canvas.ResetClip();
  if (fonts && !word.empty()) {
    // The largest size that leaves a margin on both sides.
    int size = static_cast<int>(face.h * 0.56f);
    while (size > 8) {
      const auto mask = fonts->Render(word, FontFace::kSansBold, size);
      if (!mask || static_cast<float>(mask->width) <= face.w * 0.82f) break;
      size -= 2;
    }
    const int outline = std::max(1, size / 14);
    TextStyle style{FontFace::kSansBold, size,    colors::kWhite,   Align::kCentre,
                    Align::kCentre,      outline, base.Darker(0.5f)};
    canvas.DrawText(*fonts, word, face.Centre(), style);
  }
  return image;
}

Image StoreSelector(int width, int height) {
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const float s = static_cast<float>(std::min(width, height));
  const float band = std::max(3.0f, s * 0.045f);
  const Rect outer = canvas.Bounds().Inflated(-band * 0.5f);
  canvas.FillSoft(Shape::RoundRect(outer, s * 0.1f).Outline(band * 1.6f), band, Color::Hex(0xffd54f, 110));
  canvas.StrokeRoundRect(
      outer, s * 0.1f, band,
      Paint::Linear({0, 0}, {0, static_cast<float>(height)}, Color::Hex(0xfff3b0), Color::Hex(0xe0a000)));
  return image;
}

}  // namespace art
