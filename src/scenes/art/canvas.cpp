/*
 * Draws smooth-edged shapes, images and text by testing pixel centres against distances to
 * outlines. Shape calls end in FillWithEdge, which turns distance into coverage for each pixel
 * near the shape and passes it to Cover. DrawImage and DrawMask call Cover directly, while Grain
 * alters the pixels itself. The clip applies to all of these but not to Clear.
 */
#include "scenes/art/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace art {
namespace {

// Distance is negative inside a shape. The ramp is centred on the outline: with an edge of 1,
// distances of -0.5, 0 and 0.5 give 1, 0.5 and 0. The edge must be above zero.
float EdgeCoverage(float distance, float edge) {
  return std::clamp(0.5f - distance / edge, 0.0f, 1.0f);
}

}  // namespace

void Canvas::Clear(Color c) {
  target_.Fill(c);
}

void Canvas::Cover(int x, int y, float coverage, const Paint& paint) {
  // Callers keep x and y inside the target. Paint is sampled at the pixel centre in canvas
  // coordinates, so a gradient does not move with the shape. Clip and shape coverage multiply.
  const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
  if (clip_) coverage *= EdgeCoverage(clip_->Distance(p), 1.0f);
  if (coverage <= 0.0f) return;
  target_.Set(x, y, BlendOver(target_.At(x, y), paint.At(p), coverage));
}

void Canvas::FillWithEdge(const Shape& shape, float edge, const Paint& paint) {
  // Inflated because the ramp reaches half an edge width beyond the outline.
  Rect area = shape.Bounds().Inflated(edge).Intersection(Bounds());
  if (clip_) area = area.Intersection(clip_->Bounds());
  if (area.Empty()) return;
  // Rounding outward keeps partly touched pixels: a span from 2.3 to 5.1 visits columns 2 to 5.
  const int x0 = std::max(0, static_cast<int>(std::floor(area.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(area.y)));
  const int x1 = std::min(width(), static_cast<int>(std::ceil(area.Right())));
  const int y1 = std::min(height(), static_cast<int>(std::ceil(area.Bottom())));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float d = shape.Distance({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
      Cover(x, y, EdgeCoverage(d, edge), paint);
    }
  }
}

void Canvas::Fill(const Shape& shape, const Paint& paint) {
  FillWithEdge(shape, 1.0f, paint);
}

void Canvas::FillSoft(const Shape& shape, float softness, const Paint& paint) {
  // Half the fade lies outside the outline, so a softness of 8 reaches 4 pixels out. The minimum
  // of 1 keeps a smooth edge and avoids dividing by zero.
  FillWithEdge(shape, std::max(softness, 1.0f), paint);
}

void Canvas::Stroke(const Shape& shape, float width, const Paint& paint) {
  Fill(shape.Outline(width), paint);
}

void Canvas::FillCircle(glm::vec2 centre, float radius, const Paint& paint) {
  Fill(Shape::Circle(centre, radius), paint);
}

void Canvas::StrokeCircle(glm::vec2 centre, float radius, float width, const Paint& paint) {
  // The line is centred on the radius: radius 10 and width 2 fill from 9 to 11.
  Fill(Shape::Ring(centre, radius - width * 0.5f, radius + width * 0.5f), paint);
}

void Canvas::FillRing(glm::vec2 centre, float innerRadius, float outerRadius, const Paint& paint) {
  Fill(Shape::Ring(centre, innerRadius, outerRadius), paint);
}

void Canvas::FillRect(Rect r, const Paint& paint) {
  Fill(Shape::Box(r), paint);
}

void Canvas::FillRoundRect(Rect r, float cornerRadius, const Paint& paint) {
  Fill(Shape::RoundRect(r, cornerRadius), paint);
}

void Canvas::StrokeRoundRect(Rect r, float cornerRadius, float width, const Paint& paint) {
  Stroke(Shape::RoundRect(r, cornerRadius), width, paint);
}

void Canvas::FillPolygon(std::vector<glm::vec2> points, const Paint& paint) {
  Fill(Shape::Polygon(std::move(points)), paint);
}

void Canvas::StrokePolygon(std::vector<glm::vec2> points, float width, const Paint& paint) {
  Stroke(Shape::Polygon(std::move(points)), width, paint);
}

void Canvas::DrawLine(glm::vec2 a, glm::vec2 b, float width, const Paint& paint) {
  Fill(Shape::Line(a, b, width), paint);
}

void Canvas::Grain(const Shape& area, float scale, float strength, uint32_t seed, int octaves) {
  // Grain lightens or darkens what is already there, so the area must be painted first.
  const ValueNoise noise(seed);
  const Rect r = area.Bounds().Intersection(Bounds());
  if (r.Empty()) return;
  const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
  const int x1 = std::min(width(), static_cast<int>(std::ceil(r.Right())));
  const int y1 = std::min(height(), static_cast<int>(std::ceil(r.Bottom())));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      float c = EdgeCoverage(area.Distance(p), 1.0f);
      if (clip_) c *= EdgeCoverage(clip_->Distance(p), 1.0f);
      if (c <= 0) continue;
      // Noise of 0.5 changes nothing. At full coverage and a strength of 0.2, noise of 0.75
      // lightens by 0.1. A larger scale stretches the pattern.
      const float n = (noise.Fractal(p / scale, octaves) - 0.5f) * 2.0f * strength * c;
      const Color old = target_.At(x, y);
      target_.Set(x, y, n > 0 ? old.Lighter(n) : old.Darker(-n));
    }
  }
}

void Canvas::DrawImage(const Image& source, glm::vec2 topLeft, float opacity) {
  // The corner snaps to whole pixels and nothing is scaled, so each source pixel lands on exactly
  // one target pixel.
  const int ox = static_cast<int>(std::lround(topLeft.x)), oy = static_cast<int>(std::lround(topLeft.y));
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      if (!target_.Contains(ox + x, oy + y)) continue;
      Cover(ox + x, oy + y, opacity, Paint(source.At(x, y)));
    }
  }
}

void Canvas::DrawMask(const TextMask& mask, int left, int top, const Paint& paint) {
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      // Coverage is stored row by row: with a width of 10, column 3 of row 2 is entry 23.
      const float c =
          mask.coverage[static_cast<size_t>(y) * static_cast<size_t>(mask.width) + static_cast<size_t>(x)];
      if (c > 0 && target_.Contains(left + x, top + y)) Cover(left + x, top + y, c, paint);
    }
  }
}

std::optional<Rect> Canvas::DrawText(FontLibrary& fonts, std::string_view utf8, glm::vec2 anchor,
                                     const TextStyle& style) {
  // The body is rendered first because its size places both layers. Without it nothing is drawn.
  const std::optional<TextMask> body = fonts.Render(utf8, style.face, style.size);
  if (!body) return std::nullopt;
  // Turns an anchor into the start of the box: for an anchor of 100 and an extent of 41, centring
  // gives 79.5, which rounds to 80, and end alignment gives 59.
  auto place = [](Align a, float at, int extent) {
    switch (a) {
      case Align::kStart:
        return at;
      case Align::kCentre:
        return at - static_cast<float>(extent) * 0.5f;
      case Align::kEnd:
        return at - static_cast<float>(extent);
    }
    return at;
  };
  const int left = static_cast<int>(std::lround(place(style.horizontal, anchor.x, body->width)));
  const int top = static_cast<int>(std::lround(place(style.vertical, anchor.y, body->height)));
  if (style.outline > 0) {
    // SDL2_ttf grows an outlined glyph by the outline on every side, so its box starts that much earlier.
    if (auto contour = fonts.Render(utf8, style.face, style.size, style.outline)) {
      DrawMask(*contour, left - style.outline, top - style.outline, style.outlineColor);
    }
  }
  // Drawn over the contour, which stays visible around the glyphs. If the contour fails to render,
  // the body still appears.
  DrawMask(*body, left, top, style.paint);
  // The box covers the body alone, without the outline.
  return Rect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(body->width),
              static_cast<float>(body->height)};
}

}  // namespace art
