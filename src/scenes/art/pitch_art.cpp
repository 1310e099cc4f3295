#include "scenes/art/pitch_art.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

#include "scenes/art/canvas.h"
#include "scenes/art/noise.h"

namespace art {
namespace {

constexpr Color kGrassLight = Color::Hex(0x5cb948);
constexpr Color kGrassDark = Color::Hex(0x4ea83d);
constexpr Color kChalk = Color::Hex(0xffffff, 236);
constexpr float kPi = std::numbers::pi_v<float>;

// World (x, z) of the pitch to texture pixels.
class PitchFrame {
 public:
  PitchFrame(int width, int height, const PitchLayout& l)
      : l_(l),
        sx_(static_cast<float>(width) / (2 * (l.halfWidth + l.margin))),
        sz_(static_cast<float>(height) / (2 * (l.halfLength + l.margin))) {}

  glm::vec2 At(float x, float z) const {
    return {(x + l_.halfWidth + l_.margin) * sx_, (l_.halfLength + l_.margin - z) * sz_};
  }
  float Scale() const { return (sx_ + sz_) * 0.5f; }
  float ScaleZ() const { return sz_; }
  // The rectangle between world corners (x0, z0) and (x1, z1), in any order.
  Rect Box(float x0, float z0, float x1, float z1) const {
    const glm::vec2 a = At(std::min(x0, x1), std::max(z0, z1));
    const glm::vec2 b = At(std::max(x0, x1), std::min(z0, z1));
    return {a.x, a.y, b.x - a.x, b.y - a.y};
  }
  Shape Circle(float x, float z, float r) const { return Shape::Ellipse(At(x, z), {r * sx_, r * sz_}); }
  Shape Ring(float x, float z, float r, float width) const {
    const Shape outer = Shape::Ellipse(At(x, z), {(r + width / 2) * sx_, (r + width / 2) * sz_});
    return outer.Subtract(Shape::Ellipse(At(x, z), {(r - width / 2) * sx_, (r - width / 2) * sz_}));
  }

 private:
  PitchLayout l_;
  float sx_, sz_;
};

}  // namespace

Image PitchTexture(int width, int height, const PitchLayout& l) {
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const PitchFrame f(width, height, l);

  // The grass in one pass over the pixels (it is the largest texture of the game): mowing bands across the
  // pitch with an edge on each goal line, faint patches and blades so it is not a flat fill up close, the
  // ground beyond the lines a shade darker to frame the field, and a soft vignette towards the corners.
  const float period = 2 * (2 * l.halfLength / static_cast<float>(l.mowingBands)) * f.ScaleZ();
  const float goalLineY = f.At(0, l.halfLength).y;
  const Paint bands = Paint::Stripes(kGrassLight, kGrassDark, period, kPi / 2, 0.5f, -goalLineY / period);
  const ValueNoise patches(11), blades(12);
  const float patchScale = f.Scale() * 0.9f, bladeScale = std::max(1.5f, f.Scale() * 0.04f);
  const Rect field = f.Box(-l.halfWidth, -l.halfLength, l.halfWidth, l.halfLength);
  const Shape fieldShape = Shape::Box(field);
  const glm::vec2 centre = canvas.Centre();
  const float corner = glm::length(centre) * 1.05f;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      const float grain =
          (patches.Fractal(p / patchScale, 2) - 0.5f) * 0.1f + (blades.At(p / bladeScale) - 0.5f) * 0.07f;
      Color c = bands.At(p);
      c = grain > 0 ? c.Lighter(grain) : c.Darker(-grain);
      const float outside = std::clamp(0.5f + fieldShape.Distance(p), 0.0f, 1.0f);
      const float vignette = std::clamp((glm::length(p - centre) / corner - 0.55f) / 0.45f, 0.0f, 1.0f);
      c = BlendOver(c, Color::Hex(0x1d4d17, 40), outside);
      c = BlendOver(c, Color::Hex(0x0f2e0b, 60), vignette);
      image.Set(x, y, c);
    }
  }

  const float w = l.lineWidth;
  const float lw = w * f.Scale();
  canvas.Stroke(Shape::Box(field), lw, kChalk);
  canvas.DrawLine(f.At(-l.halfWidth, 0), f.At(l.halfWidth, 0), lw, kChalk);
  canvas.Fill(f.Ring(0, 0, l.centreCircleRadius, w), kChalk);
  canvas.Fill(f.Circle(0, 0, l.spotRadius), kChalk);
  for (const float end : {1.0f, -1.0f}) {
    const float gz = end * l.halfLength;
    const Rect penalty =
        f.Box(-l.penaltyAreaWidth / 2, gz, l.penaltyAreaWidth / 2, gz - end * l.penaltyAreaDepth);
    canvas.Stroke(Shape::Box(penalty), lw, kChalk);
    canvas.Stroke(
        Shape::Box(f.Box(-l.goalAreaWidth / 2, gz, l.goalAreaWidth / 2, gz - end * l.goalAreaDepth)), lw,
        kChalk);
    const float spotZ = gz - end * l.penaltySpotDistance;
    canvas.Fill(f.Circle(0, spotZ, l.spotRadius), kChalk);
    // The arc is the part of the spot's circle outside the area (the area's line itself stays whole).
    canvas.Fill(
        f.Ring(0, spotZ, l.centreCircleRadius * 0.95f, w).Subtract(Shape::Box(penalty).Offset(lw * 0.5f)),
        kChalk);
    for (const float side : {1.0f, -1.0f}) {
      canvas.Fill(f.Ring(side * l.halfWidth, gz, l.cornerArcRadius, w).Intersect(Shape::Box(field)), kChalk);
    }
  }
  return image;
}

Image GoalNetTexture(int width, int height, int cellsAcross) {
  assert(width > 0 && height > 0 && cellsAcross > 0);
  Image image(width, height);
  Canvas canvas(image);
  const float cell = static_cast<float>(width) / static_cast<float>(cellsAcross);
  const float cord = std::max(1.2f, cell * 0.09f);
  // Diagonal meshes from two sets of crossing bands; a band period that divides the width keeps it tileable.
  const float period = cell / std::numbers::sqrt2_v<float>;
  const float duty = cord / period;
  for (const float angle : {kPi / 4, -kPi / 4}) {
    // A soft dark under-cord first, so the net reads on both grass and white.
    canvas.Fill(Shape::Everywhere(canvas.Bounds()),
                Paint::Stripes(Color::Hex(0x1a2a1a, 60), colors::kTransparent, period, angle,
                               std::min(1.0f, duty * 2.2f), -duty * 0.6f));
    canvas.Fill(Shape::Everywhere(canvas.Bounds()),
                Paint::Stripes(Color::Hex(0xffffff, 235), colors::kTransparent, period, angle, duty));
  }
  return image;
}

Image GoalTopTexture(int width, int height) {
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float bar = std::max(3.0f, std::min(W, H) * 0.09f);
  const Rect inside{bar * 0.5f, bar * 0.5f, W - bar, H - bar};
  // Floor of the goal in shadow, darkest at the back where the net hangs down.
  canvas.FillRoundRect(inside, bar * 0.4f,
                       Paint::Linear({0, H}, {0, 0}, Color::Hex(0x1f4a18, 90), Color::Hex(0x0d260a, 170)));
  const Image net =
      GoalNetTexture(width, height, std::max(4, width / std::max(6, static_cast<int>(bar * 1.6f))));
  canvas.SetClip(Shape::RoundRect(inside, bar * 0.4f));
  canvas.DrawImage(net, {0, 0}, 0.8f);
  canvas.ResetClip();
  // The frame: posts and back bar thinner than the crossbar over the mouth, each with a soft shadow.
  const Color frame = Color::Hex(0xfafafa);
  const Color shade = Color::Hex(0x000000, 70);
  const Rect crossbar{0, H - bar, W, bar};
  const Rect left{0, 0, bar * 0.7f, H}, right{W - bar * 0.7f, 0, bar * 0.7f, H}, back{0, 0, W, bar * 0.6f};
  for (const Rect& r : {back, left, right}) {
    canvas.FillSoft(Shape::RoundRect(r, bar * 0.35f).Translated({bar * 0.15f, bar * 0.25f}), bar * 0.4f,
                    shade);
  }
  canvas.FillSoft(Shape::RoundRect(crossbar, bar * 0.5f).Translated({0, -bar * 0.3f}), bar * 0.5f, shade);
  for (const Rect& r : {back, left, right}) canvas.FillRoundRect(r, bar * 0.35f, Color::Hex(0xe4e8ec));
  canvas.FillRoundRect(crossbar, bar * 0.5f,
                       Paint::Linear({0, crossbar.y}, {0, crossbar.Bottom()}, frame, Color::Hex(0xd5dbe0)));
  return image;
}

}  // namespace art
