/*
 * Draws the store's pictures into a fresh Image through a Canvas: a button face with an optional
 * word shrunk to fit, and a hollow gold frame. Both need positive sizes and keep nothing between
 * calls.
 */
#include "scenes/art/store_art.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "scenes/art/canvas.h"
#include "scenes/art/font_library.h"
#include "scenes/art/menu_art.h"

namespace art {

Image StoreButtonFace(FontLibrary* fonts, std::string_view word, Color base, int width, int height) {
  assert(width > 0 && height > 0);
  Image image = ButtonFace(width, height, base);
  Canvas canvas(image);
  const float h = static_cast<float>(height);
  // The face above its lip, where the word sits.
  const Rect face{h * 0.02f, h * 0.02f, static_cast<float>(width) - h * 0.04f, h * 0.89f};
  if (fonts && !word.empty()) {
    // The largest size that leaves a margin on both sides.
    int size = static_cast<int>(face.h * 0.56f);
    // Steps down by 2 until the rendered word fits in 82% of the face's width. At height 100 the
    // search starts at 49; a size of 8 or less is used without measuring.
    while (size > 8) {
      const auto mask = fonts->Render(word, FontFace::kSansBold, size);
      if (!mask || static_cast<float>(mask->width) <= face.w * 0.82f) break;
      size -= 2;
    }
    // Integer division gives 3 at size 49 and 0 below 14, so the minimum keeps an outline on small
    // text.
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
  // Inset by half the band to leave room for the stroke's width.
  const Rect outer = canvas.Bounds().Inflated(-band * 0.5f);
  canvas.FillSoft(Shape::RoundRect(outer, s * 0.1f).Outline(band * 1.6f), band, Color::Hex(0xffd54f, 110));
  canvas.StrokeRoundRect(
      outer, s * 0.1f, band,
      Paint::Linear({0, 0}, {0, static_cast<float>(height)}, Color::Hex(0xfff3b0), Color::Hex(0xe0a000)));
  return image;
}

}  // namespace art
