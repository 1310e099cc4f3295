#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "scenes/art/color.h"
#include "scenes/art/font_library.h"
#include "scenes/art/image.h"
#include "scenes/art/paint.h"
#include "scenes/art/shape.h"

namespace art {

enum class Align { kStart, kCentre, kEnd };

struct TextStyle {
  FontFace face = FontFace::kSansBold;
  int size = 32;  // em size in pixels
  Paint paint = colors::kWhite;
  Align horizontal = Align::kCentre;
  Align vertical = Align::kCentre;
  // A contour of this many pixels in `outlineColor` drawn under the text; 0 for none.
  int outline = 0;
  Color outlineColor = colors::kBlack;
};

// Anti-aliased drawing onto an Image it does not own (the image must outlive the canvas). Coordinates are
// pixels with (0, 0) the top-left corner of the top-left pixel, so pixel (i, j) has its centre at
// (i + 0.5, j + 0.5). Everything is composed source-over with straight alpha.
class Canvas {
 public:
  explicit Canvas(Image& target) : target_(target) {}

  Image& target() { return target_; }
  int width() const { return target_.width(); }
  int height() const { return target_.height(); }
  glm::vec2 Centre() const {
    return {static_cast<float>(width()) * 0.5f, static_cast<float>(height()) * 0.5f};
  }
  Rect Bounds() const { return {0, 0, static_cast<float>(width()), static_cast<float>(height())}; }

  // Replaces every pixel (not blended).
  void Clear(Color c);

  // Blends `paint` over every pixel by how much of it `shape` covers.
  void Fill(const Shape& shape, const Paint& paint);
  // Like Fill with the edge spread over `softness` pixels: drop shadows, glows, soft highlights.
  void FillSoft(const Shape& shape, float softness, const Paint& paint);
  // A band of `width` centred on the shape's edge.
  void Stroke(const Shape& shape, float width, const Paint& paint);

  void FillCircle(glm::vec2 centre, float radius, const Paint& paint);
  void StrokeCircle(glm::vec2 centre, float radius, float width, const Paint& paint);
  void FillRing(glm::vec2 centre, float innerRadius, float outerRadius, const Paint& paint);
  void FillRect(Rect r, const Paint& paint);
  void FillRoundRect(Rect r, float cornerRadius, const Paint& paint);
  void StrokeRoundRect(Rect r, float cornerRadius, float width, const Paint& paint);
  void FillPolygon(std::vector<glm::vec2> points, const Paint& paint);
  void StrokePolygon(std::vector<glm::vec2> points, float width, const Paint& paint);
  void DrawLine(glm::vec2 a, glm::vec2 b, float width, const Paint& paint);

  // Every later drawing is limited to `clip` (with an anti-aliased edge) until ResetClip.
  void SetClip(Shape clip) { clip_ = std::move(clip); }
  void ResetClip() { clip_.reset(); }

  // Lightens and darkens the existing pixels inside `area` by up to `strength` (0..1) with noise of
  // features `scale` pixels across (`octaves` finer layers on top), keeping their alpha: grain for grass,
  // felt and wood.
  void Grain(const Shape& area, float scale, float strength, uint32_t seed, int octaves = 2);

  // Composes `source` with its top-left corner at `topLeft` (whole pixels), scaled in opacity.
  void DrawImage(const Image& source, glm::vec2 topLeft, float opacity = 1.0f);

  // Draws UTF-8 text aligned on `anchor` and returns the rectangle it covers; nothing (and an empty
  // result) when the font is missing or the text empty.
  std::optional<Rect> DrawText(FontLibrary& fonts, std::string_view utf8, glm::vec2 anchor,
                               const TextStyle& style);

 private:
  void Cover(int x, int y, float coverage, const Paint& paint);
  void FillWithEdge(const Shape& shape, float edge, const Paint& paint);
  void DrawMask(const TextMask& mask, int left, int top, const Paint& paint);

  Image& target_;
  std::optional<Shape> clip_;
};

}  // namespace art
