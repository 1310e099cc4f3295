#include "scenes/art/help_art.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "scenes/art/canvas.h"

namespace art {
namespace {

constexpr Color kSkin = Color::Hex(0xffffff);
constexpr Color kSkinShade = Color::Hex(0xdfe6ee);
constexpr Color kOutline = Color::Hex(0x1d2a3a);
constexpr Color kAccent = Color::Hex(0xffb21e);

// Outlines `parts` by drawing each grown under all of them: the hand's parts overlap, and one outline round
// the whole reads better than one per part.
void Outlined(Canvas& canvas, const std::vector<Shape>& parts, float width, const Paint& fill) {
  for (const Shape& part : parts) canvas.Stroke(part, 2 * width, kOutline);
  for (const Shape& part : parts) canvas.Fill(part, fill);
}

// A hint's main shape as a sticker: a soft drop shadow, a dark outline and the fill.
void Sticker(Canvas& canvas, const Shape& shape, float line, const Paint& fill) {
  canvas.FillSoft(shape.Translated({0, line}), line * 1.5f, Color::Hex(0x000000, 85));
  canvas.Stroke(shape, 2 * line, kOutline);
  canvas.Fill(shape, fill);
}

}  // namespace

Image HandHint(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  const auto at = [s](float x, float y) { return glm::vec2(x * s, y * s); };
  const float line = std::max(1.5f, s * 0.025f);
  // Soft shadow first, as if the hand hovers over the board.
  canvas.FillSoft(Shape::RoundRect({0.36f * s, 0.42f * s, 0.46f * s, 0.5f * s}, 0.16f * s), s * 0.05f,
                  Color::Hex(0x000000, 70));
  const std::vector<Shape> parts = {
      // The pointing finger, its tip at the top centre.
      Shape::RoundRect({0.42f * s, 0.04f * s, 0.16f * s, 0.5f * s}, 0.08f * s),
      // The other fingers, folded.
      Shape::RoundRect({0.56f * s, 0.36f * s, 0.14f * s, 0.22f * s}, 0.07f * s),
      Shape::RoundRect({0.66f * s, 0.40f * s, 0.13f * s, 0.2f * s}, 0.065f * s),
      Shape::RoundRect({0.74f * s, 0.45f * s, 0.12f * s, 0.18f * s}, 0.06f * s),
      // The thumb, across the palm.
      Shape::RoundRect({0.24f * s, 0.46f * s, 0.26f * s, 0.13f * s}, 0.065f * s)
          .Rotated(at(0.42f, 0.52f), 0.5f),
      // The palm and the wrist.
      Shape::RoundRect({0.38f * s, 0.48f * s, 0.46f * s, 0.34f * s}, 0.14f * s),
      Shape::RoundRect({0.45f * s, 0.76f * s, 0.34f * s, 0.2f * s}, 0.05f * s),
  };
  Outlined(canvas, parts, line, Paint::Linear(at(0.4f, 0.1f), at(0.8f, 0.9f), kSkin, kSkinShade));
  // The cuff.
  canvas.FillRect({0.45f * s, 0.86f * s, 0.34f * s, 0.1f * s}, kAccent);
  canvas.Stroke(Shape::Box({0.45f * s, 0.86f * s, 0.34f * s, 0.1f * s}), line, kOutline);
  // The fingernail, so the finger reads as one.
  canvas.FillRoundRect({0.455f * s, 0.07f * s, 0.09f * s, 0.08f * s}, 0.04f * s, Color::Hex(0xf1d7d0));
  return image;
}

Image SlideBubble(int width, int height) {
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float line = std::max(2.0f, h * 0.04f);
  const Rect body{line, line, w - 2 * line, h * 0.74f};
  const Shape bubble = Shape::RoundRect(body, h * 0.22f)
                           .Union(Shape::Polygon({{w * 0.16f, body.y + body.h - 2 * line},
                                                  {w * 0.34f, body.y + body.h - 2 * line},
                                                  {w * 0.14f, h - line}}));
  Sticker(canvas, bubble, line, Paint::Linear({0, 0}, {0, h}, Color::Hex(0xffffff), Color::Hex(0xe4ecf5)));
  // Two chevrons pointing right, the second brighter: the way to slide.
  const float cy = body.y + body.h * 0.5f;
  const float ch = body.h * 0.32f;
  for (int k = 0; k < 2; ++k) {
    const float x = w * (0.34f + 0.22f * static_cast<float>(k));
    const Color c = k == 0 ? kAccent.WithAlpha(150) : kAccent;
    canvas.Fill(Shape::Polygon({{x, cy - ch},
                                {x + ch * 0.9f, cy},
                                {x, cy + ch},
                                {x - ch * 0.35f, cy + ch},
                                {x + ch * 0.55f, cy},
                                {x - ch * 0.35f, cy - ch}}),
                c);
  }
  return image;
}

Image PullDownHint(int width, int height) {
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float cx = w * 0.5f;
  const float line = std::max(2.0f, w * 0.05f);
  constexpr int kChevrons = 3;
  // Chevrons grow stronger towards the head: the pull goes down.
  for (int k = 0; k < kChevrons; ++k) {
    const float y = h * (0.08f + 0.17f * static_cast<float>(k));
    const float half = w * 0.32f;
    const auto alpha = static_cast<uint8_t>(90 + 60 * k);
    canvas.DrawLine({cx - half, y}, {cx, y + half * 0.7f}, line * 1.6f, kOutline.WithAlpha(alpha));
    canvas.DrawLine({cx, y + half * 0.7f}, {cx + half, y}, line * 1.6f, kOutline.WithAlpha(alpha));
    canvas.DrawLine({cx - half, y}, {cx, y + half * 0.7f}, line, Color::Hex(0xffffff, alpha));
    canvas.DrawLine({cx, y + half * 0.7f}, {cx + half, y}, line, Color::Hex(0xffffff, alpha));
  }
  const Shape head =
      Shape::Polygon({{cx - w * 0.42f, h * 0.64f}, {cx + w * 0.42f, h * 0.64f}, {cx, h - line}})
          .Union(Shape::Box({cx - w * 0.14f, h * 0.56f, w * 0.28f, h * 0.1f}));
  Sticker(canvas, head, line, Paint::Linear({0, h * 0.56f}, {0, h}, Color::Hex(0xffd257), kAccent));
  return image;
}

}  // namespace art
