/*
 * Paints the carrom board, its pucks, the slider strip and the aim arrow, each into a new image
 * that is returned. CarromBoard works in the world units of CarromBoardGeometry and converts them
 * to pixels with two local helpers, so the picture follows the proportions it is given. Later
 * shapes cover earlier ones, so the order runs from frame to surface, lines and pockets. The other
 * functions work directly in pixels.
 */
#include "scenes/art/carrom_art.h"

#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>

#include "scenes/art/canvas.h"

namespace art {
namespace {

constexpr Color kFrameWood = Color::Hex(0x5a2e14);
constexpr Color kFrameDark = Color::Hex(0x3a1c0b);
// Also used for the dots inside the red circles, which makes them look like bare board.
constexpr Color kSurface = Color::Hex(0xf0d3a0);
constexpr Color kSurfaceEdge = Color::Hex(0xe2bd83);
constexpr Color kLine = Color::Hex(0x2b1608);
constexpr Color kRed = Color::Hex(0xc0281e);
constexpr Color kPocket = Color::Hex(0x120905);

}  // namespace

Image CarromBoard(const CarromBoardGeometry& g, int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas c(image);
  const float s = static_cast<float>(size) / (2 * g.outerHalf);  // pixels per world unit
  // P converts a world point and L a length. World y points up and image y down, hence the flip.
  // With outerHalf 2.62 and size 524, s is 100: the origin lands at (262, 262) and the inner top
  // left corner at (32, 32).
  const auto P = [&](float x, float y) { return glm::vec2((x + g.outerHalf) * s, (g.outerHalf - y) * s); };
  const auto L = [&](float units) { return units * s; };

  // The frame: dark wood with grain, a bevel towards the surface.
  const Rect whole = c.Bounds();
  c.FillRoundRect(whole, L(0.12f),
                  Paint::Linear(P(-g.outerHalf, g.outerHalf), P(g.outerHalf, -g.outerHalf),
                                kFrameWood.Lighter(0.1f), kFrameWood.Darker(0.15f)));
  c.Grain(Shape::RoundRect(whole, L(0.12f)), L(0.06f), 0.18f, 7);
  const glm::vec2 innerTopLeft = P(-g.innerHalf, g.innerHalf);
  const Rect inner{innerTopLeft.x, innerTopLeft.y, L(2 * g.innerHalf), L(2 * g.innerHalf)};
  // Drawn larger than the surface, which then covers all but a dark border 0.05 units wide.
  c.FillRect(inner.Inflated(L(0.05f)), kFrameDark);

  // The playing surface: pale plywood, a little darker towards the cushions.
  c.FillRect(inner, Paint::Radial(P(0, 0), L(g.innerHalf * 1.45f), kSurface.Lighter(0.12f), kSurfaceEdge));
  c.Grain(Shape::Box(inner), L(0.2f), 0.06f, 11, 3);

  // Baselines: two lines a striker apart, closed by red circles at each end, on all four sides.
  const float w = L(0.018f);
  const float half = g.baselineHalfLength;
  const float r = g.strikerRadius;
  for (int side = 0; side < 4; ++side) {
    // Maps a position along a baseline and an offset across it to pixels, so one set of drawing
    // calls serves the four sides.
    const auto At = [&](float along, float across) {
      switch (side) {
        case 0:
          return P(along, -g.baselineY + across);
        case 1:
          return P(along, g.baselineY + across);
        case 2:
          return P(-g.baselineY + across, along);
        default:
          return P(g.baselineY + across, along);
      }
    };
    c.DrawLine(At(-half, -r), At(half, -r), w, kLine);
    c.DrawLine(At(-half, r), At(half, r), w * 0.7f, kLine);
    for (float end : {-half, half}) {
      // Lines at -r and r touch a circle of radius r centred between them. The red stops at 0.98
      // of it, hidden under the outline's inner half.
      c.FillCircle(At(end, 0), L(r * 0.98f), kRed);
      c.StrokeCircle(At(end, 0), L(r), w, kLine);
      c.FillCircle(At(end, 0), L(r * 0.35f), kSurface);
    }
  }

  // The corner arrows, from near each pocket towards the centre, with a small arc at their head.
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      // Both values are used on x and y alike, so the shaft lies on the diagonal. With the default
      // geometry it runs from 1.85 to 1.0 on each axis; `from` must stay the larger for the head
      // to point inwards.
      const float from = g.innerHalf - g.pocketInset - g.pocketRadius - 0.12f;
      const float to = g.centreCircle + 0.45f;
      c.DrawLine(P(sx * from, sy * from), P(sx * to, sy * to), w, kLine);
      const glm::vec2 head = P(sx * to, sy * to);
      const glm::vec2 back = P(sx * (to + 0.12f), sy * (to + 0.12f));
      const glm::vec2 d = glm::normalize(head - back);
      const glm::vec2 n(-d.y, d.x);
      c.FillPolygon({head, back + n * L(0.05f), back - n * L(0.05f)}, kLine);
      // A full circle crossed by the shaft, 0.3 units per axis behind the tip.
      c.StrokeCircle(P(sx * (to + 0.3f), sy * (to + 0.3f)), L(0.11f), w * 0.8f, kLine);
    }
  }

  // The centre: two circles and a small red rose.
  c.StrokeCircle(P(0, 0), L(g.centreCircle), w, kLine);
  c.StrokeCircle(P(0, 0), L(g.centreCircle - 0.05f), w * 0.6f, kLine);
  c.FillCircle(P(0, 0), L(0.12f), kRed);
  c.StrokeCircle(P(0, 0), L(0.12f), w, kLine);
  c.FillCircle(P(0, 0), L(0.035f), kSurface);

  // The pockets: black holes with a worn rim and a white mark at their centre.
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      const glm::vec2 at = P(sx * (g.innerHalf - g.pocketInset), sy * (g.innerHalf - g.pocketInset));
      // This larger disc goes under the hole and shows as a rim 0.025 units wide.
      c.FillCircle(at, L(g.pocketRadius + 0.025f), kFrameDark);
      c.FillCircle(at, L(g.pocketRadius),
                   Paint::Radial(at, L(g.pocketRadius), Color::Hex(0x000000), kPocket));
      c.StrokeCircle(at, L(0.03f), L(0.01f), Color::Hex(0xd9d2c5));
    }
  }
  return image;
}

Image CarromPuck(CarromPiece piece, int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas c(image);
  const glm::vec2 o = c.Centre();
  const float r = static_cast<float>(size) * 0.5f;
  // The whites are nearly white with a dark rim: a cream puck vanished into the light board.
  Color base = Color::Hex(0xfbf8f0);
  Color groove = Color::Hex(0xb3a27c);
  Color rim = Color::Hex(0x5c4a36);
  if (piece == CarromPiece::kBlack) {
    base = Color::Hex(0x26201c);
    groove = Color::Hex(0x4f4540);
    rim = base.Darker(0.35f);
  } else if (piece == CarromPiece::kQueen) {
    base = Color::Hex(0xd3221c);
    groove = Color::Hex(0x8f130f);
    rim = base.Darker(0.35f);
  }
  c.FillCircle(o, r,
               Paint::Linear(o - glm::vec2(r), o + glm::vec2(r), base.Lighter(0.2f), base.Darker(0.25f)));
  // A white puck's rim is twice as wide, covering 0.88 to 0.98 of the radius instead of 0.905 to
  // 0.955.
  c.StrokeCircle(o, r * 0.93f, r * (piece == CarromPiece::kWhite ? 0.1f : 0.05f), rim);
  c.StrokeCircle(o, r * 0.68f, r * 0.07f, groove);
  c.StrokeCircle(o, r * 0.42f, r * 0.05f, groove);
  c.FillCircle(o, r * 0.16f, groove);
  // The highlight comes last so that it lies over the grooves as well, up and left to match the
  // body's gradient.
  c.FillSoft(Shape::Ellipse(o + glm::vec2(-0.3f, -0.35f) * r, glm::vec2(0.45f, 0.28f) * r), r * 0.25f,
             colors::kWhite.Faded(0.35f));
  return image;
}

Image SliderStrip(int width, int height) {
  Image image(width, height);
  Canvas c(image);
  const Rect bar = c.Bounds().Inflated(-1);
  const float radius = bar.h * 0.5f;
  c.FillRoundRect(bar, radius, Paint::Linear({0, 0}, {0, bar.h}, Color::Hex(0x7a4423), Color::Hex(0x3d1f0d)));
  // Taking the same 2 pixels off the radius keeps the outline's ends concentric with the bar's.
  c.StrokeRoundRect(bar.Inflated(-2), radius - 2, 3, Color::Hex(0xe6c48f).Faded(0.7f));
  c.DrawLine({radius, bar.Centre().y}, {bar.Right() - radius, bar.Centre().y}, bar.h * 0.12f,
             Color::Hex(0xf3dfb8).Faded(0.6f));
  return image;
}

Image AimArrow(int width, int height) {
  Image image(width, height);
  Canvas c(image);
  const float cy = static_cast<float>(height) * 0.5f;
  const float cx = static_cast<float>(width) * 0.5f;
  const float right = static_cast<float>(width) - 2;
  const float head = static_cast<float>(height) * 0.45f;
  const Color fill = Color::Hex(0xffd23f).Faded(0.9f);
  // The shaft ends inside the triangle, so no gap shows. At 200 by 40 it runs from 103.6 to 180,
  // while the triangle spans 169.2 to 198.
  c.DrawLine({cx + head * 0.2f, cy}, {right - head, cy}, static_cast<float>(height) * 0.22f, fill);
  c.FillPolygon({{right, cy}, {right - head * 1.6f, cy - head}, {right - head * 1.6f, cy + head}}, fill);
  return image;
}

}  // namespace art
