/*
 * Paints the menu's pictures from code: backdrop, title, button and panel faces, icons and city
 * cards. A picture function typically asserts its size, creates an Image, wraps it in a Canvas and
 * paints from back to front, so the order of the calls decides what covers what. Layouts are
 * written in relative units and turned into pixels by Frame for free-form boxes or by Grid for
 * square glyphs, which lets one set of numbers serve different sizes. Composite outlines are first
 * joined or cut as a Shape and then filled in one go. No state is kept between calls; the constant
 * city tables are shared and indexed by city number.
 */
#include "scenes/art/menu_art.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>
#include <vector>

#include "scenes/art/ball_art.h"
#include "scenes/art/canvas.h"
#include "scenes/art/noise.h"
#include "scenes/art/path.h"

namespace art {
namespace {

// Angles are in radians and y grows downwards, so -kPi / 2 points up and increasing angles turn
// clockwise on the screen.
constexpr float kPi = std::numbers::pi_v<float>;

// Drawing in a box of `w` x `h` pixels with coordinates in 0..1 of each side, so one layout serves every
// size of picture.
struct Frame {
  Canvas& canvas;
  float w;
  float h;

  // Scales x and y separately: At(0.5, 0.5) on a 400 x 300 picture is (200, 150). A shape built
  // only from such points stretches with the picture; use U for sizes that must not.
  glm::vec2 At(float x, float y) const { return {x * w, y * h}; }
  // Takes two opposite corners, while Rect stores a corner and a size. On 1000 x 500 pixels,
  // Box(0.16, 0.66, 0.84, 0.94) becomes x 160, y 330, width 680, height 140. Keep x0 <= x1 and y0
  // <= y1, or the size turns negative.
  Rect Box(float x0, float y0, float x1, float y1) const {
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
  }
  // Lengths measured on the shorter side, for round things that must stay round.
  float U(float f) const { return f * std::min(w, h); }
};

Frame FrameOf(Canvas& canvas) {
  return {canvas, static_cast<float>(canvas.width()), static_cast<float>(canvas.height())};
}

// ---- Backdrop ----

void Floodlight(Canvas& canvas, const Frame& f, float x) {
  // MenuBackground centres its glow on the same spots, x 0.1 and 0.9 at height 0.1. If the lamp
  // moves here, its lamps array has to move too, or the light no longer comes from the fitting.
  const glm::vec2 lamp = f.At(x, 0.1f);
  // The halo goes first so that the mast and the bank of lamps stand crisp in front of it.
  canvas.FillSoft(Shape::Circle(lamp, f.U(0.08f)), f.U(0.08f), Color::Hex(0xe6f0ff, 110));
  // The mast down to the stands and the bank of lamps on top.
  canvas.FillRect(Rect{lamp.x - f.U(0.006f), lamp.y, f.U(0.012f), f.h * 0.3f}, Color::Hex(0x0a1428));
  const Rect bank{lamp.x - f.U(0.07f), lamp.y - f.U(0.035f), f.U(0.14f), f.U(0.07f)};
  canvas.FillRoundRect(bank, f.U(0.01f), Color::Hex(0x1b2a48));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 4; ++col) {
      // The offsets mirror around the middle of the bank: columns at 0.14, 0.38, 0.62 and 0.86 of
      // its width, rows at 0.3 and 0.7 of its height.
      const glm::vec2 p{bank.x + bank.w * (0.14f + 0.24f * static_cast<float>(col)),
                        bank.y + bank.h * (0.3f + 0.4f * static_cast<float>(row))};
      canvas.FillCircle(p, f.U(0.011f), Color::Hex(0xfdfdf0));
    }
  }
}

// ---- Title ----

// The largest size up to `start` at which `text` fits `maxWidth`.
int FitSize(FontLibrary& fonts, std::string_view text, FontFace face, int start, float maxWidth) {
  // Renders the text at start, start - 2, start - 4 and so on until it fits, so the result can be
  // one below the true maximum. The search gives up at 8 or just under: an odd start can end at 7,
  // and a start of 8 or less comes back unmeasured. The text may then still be wider than
  // maxWidth.
  int size = start;
  while (size > 8) {
    // Without a mask there is no width to compare, so the search ends and keeps the size reached
    // so far.
    const auto mask = fonts.Render(text, face, size);
    if (!mask || static_cast<float>(mask->width) <= maxWidth) break;
    size -= 2;
  }
  return size;
}

// ---- Glyphs ----

// Glyph geometry is written on a 100 x 100 grid.
struct Grid {
  // Side of the square picture in pixels. With s = 200 one grid unit is 2 pixels: P(50, 50) gives
  // (100, 100) and L(7) gives 14.
  float s;
  glm::vec2 P(float x, float y) const { return {x * s / 100.0f, y * s / 100.0f}; }
  float L(float v) const { return v * s / 100.0f; }
  // Takes a corner plus width and height, unlike Frame::Box, which takes two corners.
  Rect R(float x, float y, float w, float h) const { return {L(x), L(y), L(w), L(h)}; }
};

// (x, y) is the centre of the head. The box ends at the ellipse's centre line, so only its upper
// half remains, as shoulders with a flat lower edge. For y = 30 and scale 1 the head covers 17 to
// 43 and the shoulders 46 to 66, which leaves a gap of 3 units as the neck.
Shape Person(const Grid& g, float x, float y, float scale) {
  const Shape head = Shape::Circle(g.P(x, y), g.L(13 * scale));
  const Shape body = Shape::Ellipse(g.P(x, y + 36 * scale), {g.L(24 * scale), g.L(20 * scale)})
                         .Intersect(Shape::Box(g.R(x - 30 * scale, y + 16 * scale, 60 * scale, 20 * scale)));
  return head.Union(body);
}

// Builds the whole glyph as a single Shape, which Glyph fills once; overlapping parts therefore do
// not darken each other when the ink is translucent. Holes are subtracted rather than painted, so
// whatever lies behind the icon shows through them.
Shape GlyphShape(MenuGlyph glyph, const Grid& g) {
  switch (glyph) {
    case MenuGlyph::kSettings: {
      Shape gear = Shape::Circle(g.P(50, 50), g.L(28));
      // One tooth at the top is copied in turns of 45 degrees about the centre. Its inner end lies
      // 18 units from the centre: inside the disc of radius 28, so no gap shows, and outside the
      // hole of radius 12. The hole is cut last, after the teeth have been joined.
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 4;
        gear = gear.Union(Shape::RoundRect(g.R(42, 10, 16, 22), g.L(3)).Rotated(g.P(50, 50), a));
      }
      return gear.Subtract(Shape::Circle(g.P(50, 50), g.L(12)));
    }
    case MenuGlyph::kLeaderboard: {
      const Shape cup = Path(g.P(26, 14))
                            .LineTo(g.P(74, 14))
                            .CubicTo(g.P(74, 44), g.P(66, 58), g.P(50, 60))
                            .CubicTo(g.P(34, 58), g.P(26, 44), g.P(26, 14))
                            .ToShape();
      // The left arc runs from a quarter to three quarters of a turn and so bulges left; the right
      // one is its mirror image. Their inner ends disappear in the cup once the shapes are joined.
      const Shape handles = Shape::Arc(g.P(26, 30), g.L(12), g.L(7), kPi * 0.5f, kPi * 1.5f)
                                .Union(Shape::Arc(g.P(74, 30), g.L(12), g.L(7), -kPi * 0.5f, kPi * 0.5f));
      const Shape stem = Shape::Box(g.R(44, 58, 12, 16));
      const Shape base = Shape::RoundRect(g.R(30, 72, 40, 14), g.L(4));
      return cup.Union(handles).Union(stem).Union(base);
    }
    case MenuGlyph::kHelp: {
      // Starts just below the left-hand side, passes over the top and ends at the lower right near
      // (60, 50), where the stem takes over at (56, 50). Changing the end angle means moving the
      // stem's start as well.
      const Shape hook = Shape::Arc(g.P(50, 36), g.L(17), g.L(12), kPi * 0.95f, kPi * 2.3f);
      const Shape stem = Shape::Line(g.P(56, 50), g.P(50, 60), g.L(12));
      return hook.Union(stem).Union(Shape::Circle(g.P(50, 80), g.L(8)));
    }
    case MenuGlyph::kShop: {
      const Shape handle =
          Shape::Line(g.P(10, 22), g.P(22, 22), g.L(8)).Union(Shape::Line(g.P(22, 22), g.P(32, 64), g.L(8)));
      const Shape basket = Shape::Polygon({g.P(26, 30), g.P(90, 30), g.P(80, 60), g.P(33, 60)});
      const Shape rail = Shape::Line(g.P(33, 66), g.P(80, 66), g.L(7));
      const Shape wheels = Shape::Circle(g.P(40, 80), g.L(8)).Union(Shape::Circle(g.P(74, 80), g.L(8)));
      return handle.Union(basket).Union(rail).Union(wheels);
    }
    case MenuGlyph::kVideo: {
      // The body ends at x = 66 and the lens begins at 62; the overlap keeps a seam from showing
      // between them.
      const Shape body = Shape::RoundRect(g.R(10, 28, 56, 44), g.L(8));
      const Shape lens = Shape::Polygon({g.P(62, 50), g.P(90, 30), g.P(90, 70)});
      const Shape play = Shape::Polygon({g.P(30, 38), g.P(48, 50), g.P(30, 62)});
      return body.Union(lens).Subtract(play);
    }
    case MenuGlyph::kInvite: {
      // Both bars are centred on (75, 45), so they have to be moved together.
      const Shape plus =
          Shape::RoundRect(g.R(70, 28, 10, 34), g.L(3)).Union(Shape::RoundRect(g.R(58, 40, 34, 10), g.L(3)));
      return Person(g, 38, 32, 1.1f).Union(plus);
    }
    case MenuGlyph::kBack:
      return Shape::Line(g.P(78, 50), g.P(26, 50), g.L(13))
          .Union(Shape::Line(g.P(26, 50), g.P(48, 28), g.L(13)))
          .Union(Shape::Line(g.P(26, 50), g.P(48, 72), g.L(13)));
    case MenuGlyph::kClose:
      return Shape::Line(g.P(26, 26), g.P(74, 74), g.L(13))
          .Union(Shape::Line(g.P(74, 26), g.P(26, 74), g.L(13)));
    case MenuGlyph::kFriends:
      return Person(g, 34, 30, 1.0f).Union(Person(g, 66, 30, 1.0f));
    case MenuGlyph::kCarrom: {
      const Shape frame = Shape::RoundRect(g.R(12, 12, 76, 76), g.L(10))
                              .Subtract(Shape::RoundRect(g.R(21, 21, 58, 58), g.L(4)));
      Shape pieces = Shape::Ring(g.P(50, 50), g.L(12), g.L(17));
      // Only the first entry spells out its type; the braced ones after it are converted to that
      // type, so the first must keep it.
      for (auto [x, y] : {std::pair{28.0f, 28.0f}, {72.0f, 28.0f}, {28.0f, 72.0f}, {72.0f, 72.0f}}) {
        pieces = pieces.Union(Shape::Circle(g.P(x, y), g.L(5)));
      }
      return frame.Union(pieces).Union(Shape::Circle(g.P(50, 50), g.L(6)));
    }
    case MenuGlyph::kSound: {
      const Shape speaker =
          Shape::Polygon({g.P(12, 38), g.P(30, 38), g.P(50, 20), g.P(50, 80), g.P(30, 62), g.P(12, 62)});
      const Shape waves = Shape::Arc(g.P(52, 50), g.L(16), g.L(8), -kPi * 0.3f, kPi * 0.3f)
                              .Union(Shape::Arc(g.P(52, 50), g.L(32), g.L(8), -kPi * 0.3f, kPi * 0.3f));
      return speaker.Union(waves);
    }
    case MenuGlyph::kMusic: {
      // The stems are 54 units tall and end level with the centres of their heads, at y = 74 and y
      // = 66. The slanted beam starts at the two stem tops, so the right half of the note can only
      // move as a whole.
      const Shape heads = Shape::Ellipse(g.P(30, 74), {g.L(13), g.L(10)})
                              .Union(Shape::Ellipse(g.P(72, 66), {g.L(13), g.L(10)}));
      const Shape stems = Shape::Box(g.R(38, 20, 8, 54)).Union(Shape::Box(g.R(80, 12, 8, 54)));
      const Shape beam = Shape::Polygon({g.P(38, 20), g.P(88, 12), g.P(88, 26), g.P(38, 34)});
      return heads.Union(stems).Union(beam);
    }
    case MenuGlyph::kVibration: {
      const Shape phone = Shape::RoundRect(g.R(34, 14, 32, 72), g.L(7))
                              .Subtract(Shape::RoundRect(g.R(40, 22, 20, 52), g.L(2)));
      // A zigzag on the left between x = 14 and 22. Half a turn about the centre puts its
      // counterpart between 78 and 86 on the right, so only one side needs editing.
      Shape buzz = Shape::Line(g.P(22, 34), g.P(14, 42), g.L(6))
                       .Union(Shape::Line(g.P(14, 42), g.P(22, 50), g.L(6)))
                       .Union(Shape::Line(g.P(22, 50), g.P(14, 58), g.L(6)))
                       .Union(Shape::Line(g.P(14, 58), g.P(22, 66), g.L(6)));
      buzz = buzz.Union(buzz.Rotated(g.P(50, 50), kPi));
      return phone.Union(buzz);
    }
    case MenuGlyph::kChat: {
      const Shape bubble = Shape::RoundRect(g.R(10, 16, 80, 56), g.L(16))
                               .Union(Shape::Polygon({g.P(24, 64), g.P(44, 66), g.P(20, 88)}));
      Shape dots = Shape::Circle(g.P(32, 44), g.L(6));
      dots = dots.Union(Shape::Circle(g.P(50, 44), g.L(6))).Union(Shape::Circle(g.P(68, 44), g.L(6)));
      return bubble.Subtract(dots);
    }
    case MenuGlyph::kUpdate: {
      // The head starts at y = 46, inside the shaft that ends at 50, and its tip at 70 stays clear
      // of the tray, whose floor begins at 81.
      const Shape arrow =
          Shape::Box(g.R(43, 10, 14, 40)).Union(Shape::Polygon({g.P(26, 46), g.P(74, 46), g.P(50, 70)}));
      const Shape tray = Shape::Line(g.P(16, 66), g.P(16, 86), g.L(10))
                             .Union(Shape::Line(g.P(16, 86), g.P(84, 86), g.L(10)))
                             .Union(Shape::Line(g.P(84, 86), g.P(84, 66), g.L(10)));
      return arrow.Union(tray);
    }
    case MenuGlyph::kShare: {
      const Shape links =
          Shape::Line(g.P(28, 50), g.P(72, 24), g.L(8)).Union(Shape::Line(g.P(28, 50), g.P(72, 76), g.L(8)));
      const Shape nodes = Shape::Circle(g.P(28, 50), g.L(13))
                              .Union(Shape::Circle(g.P(72, 24), g.L(13)))
                              .Union(Shape::Circle(g.P(72, 76), g.L(13)));
      return links.Union(nodes);
    }
    case MenuGlyph::kPlay:
      // The triangle's box is off centre to the right on purpose of balance: its centroid lies at
      // (30 + 82 + 30) / 3, about 47 units, close to the middle of the picture.
      return Shape::Polygon({g.P(30, 18), g.P(82, 50), g.P(30, 82)});
    case MenuGlyph::kFreeze: {
      // Three strokes through the centre, each with a pair of twigs near both ends.
      Shape flake = Shape::Circle(g.P(50, 50), g.L(7));
      // Six half strokes, 60 degrees apart, each drawn from the centre outwards.
      for (int k = 0; k < 6; ++k) {
        const float a = std::numbers::pi_v<float> / 3.0f * static_cast<float>(k);
        // Here angle 0 points up and grows clockwise, unlike the arcs above. For k = 0 the tip is
        // (50, 12), the fork (50, 26), and the twigs end near (41, 17) and (59, 17), 45 degrees to
        // either side.
        const glm::vec2 along(std::sin(a), -std::cos(a));
        const glm::vec2 tip = glm::vec2(50, 50) + 38.0f * along;
        const glm::vec2 fork = glm::vec2(50, 50) + 24.0f * along;
        flake = flake.Union(Shape::Line(g.P(50, 50), g.P(tip.x, tip.y), g.L(7)));
        for (float side : {-1.0f, 1.0f}) {
          const float b = a + side * std::numbers::pi_v<float> / 4.0f;
          const glm::vec2 twig = fork + 13.0f * glm::vec2(std::sin(b), -std::cos(b));
          flake = flake.Union(Shape::Line(g.P(fork.x, fork.y), g.P(twig.x, twig.y), g.L(6)));
        }
      }
      return flake;
    }
    case MenuGlyph::kBall:
      break;
  }
  // A plain disc for kBall and for a value that has no case. Glyph answers kBall with the ball's
  // texture before it gets here.
  return Shape::Circle(g.P(50, 50), g.L(40));
}

// ---- City skylines ----

struct Sky {
  // The sky fades from top at the upper edge of the card to horizon at kGround.
  Color top;
  Color horizon;
  // Colour of the ground where it meets the skyline; it darkens by half towards the bottom edge.
  Color ground;
  // Handed to the skyline painters as their ink.
  Color silhouette;
};

// The position in this table is the city number. kCityNames and the switch in CityCard follow the
// same order, so adding or moving a city means changing the three together. NewYork also reads its
// own entry by number.
constexpr std::array<Sky, 6> kSkies{{
    {Color::Hex(0xe8663d), Color::Hex(0xffd07a), Color::Hex(0x6b3a22), Color::Hex(0x6a2f1f)},  // Delhi
    {Color::Hex(0x2b5876), Color::Hex(0xf7b267), Color::Hex(0xc98a4b), Color::Hex(0x1d2640)},  // Dubai
    {Color::Hex(0x34406e), Color::Hex(0xa3a9cf), Color::Hex(0x2b3556), Color::Hex(0x1a1f35)},  // London
    {Color::Hex(0x138a8f), Color::Hex(0xffcf96), Color::Hex(0x2f6b3a), Color::Hex(0x3a1d3c)},  // Thailand
    {Color::Hex(0xe05a6d), Color::Hex(0xffc27a), Color::Hex(0x2c5d8f), Color::Hex(0x2a2650)},  // Sydney
    {Color::Hex(0x0a0f26), Color::Hex(0x2d3c6e), Color::Hex(0x12183a), Color::Hex(0x0d1230)},  // New York
}};

constexpr std::array<std::string_view, 6> kCityNames{"DELHI",    "DUBAI",  "LONDON",
                                                     "THAILAND", "SYDNEY", "NEW YORK"};

// Where the skylines stand; the labels sit on the ground below.
constexpr float kGround = 0.64f;

// Decides window by window from a hash of column and row, so a given seed and size light the same
// windows on each call. Callers pass different seeds to keep neighbouring buildings from looking
// alike.
void LitWindows(Canvas& canvas, const Frame& f, Rect building, uint32_t seed, Color light) {
  const ValueNoise hash(seed);
  // Based on the shorter side of the card and not on the building, so windows have the same size
  // in a narrow tower and a wide hall.
  const float cell = f.U(0.035f);
  // At least one column, which also keeps the division by cols below from being by zero when a
  // building is narrower than a cell. A building of 30 x 64 pixels with cells of 7 gets 4 columns
  // and 9 rows.
  const int cols = std::max(1, static_cast<int>(building.w / cell));
  const int rows = std::max(1, static_cast<int>(building.h / cell));
  // Row 0 stays dark as the edge of the roof. A building less than two cells high therefore has no
  // windows.
  for (int r = 1; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Raising the threshold leaves fewer windows lit.
      if (hash.Hash(c, r) < 0.55f) continue;
      // Columns share out the full width of the building, while rows keep the fixed cell height.
      // Starting at 0.3 of a column, a window 0.4 of a cell wide sits roughly in its middle.
      const float x = building.x + (static_cast<float>(c) + 0.3f) * building.w / static_cast<float>(cols);
      const float y = building.y + static_cast<float>(r) * cell;
      canvas.FillRect(Rect{x, y, cell * 0.4f, cell * 0.45f}, light);
    }
  }
}

void Delhi(Canvas& canvas, const Frame& f, Color ink) {
  // The sun comes before the buildings so that they stand against it. The other skylines keep this
  // order too, and CityCard paints the ground afterwards, over whatever reaches below kGround.
  canvas.FillCircle(f.At(0.72f, 0.34f), f.U(0.16f), Color::Hex(0xfff1c9, 200));
  // The memorial arch.
  const Shape arch =
      Shape::Box(f.Box(0.1f, 0.3f, 0.42f, kGround))
          .Union(Shape::Box(f.Box(0.08f, 0.26f, 0.44f, 0.31f)))
          .Union(Shape::Box(f.Box(0.16f, 0.2f, 0.36f, 0.27f)))
          .Subtract(Shape::Box(f.Box(0.2f, 0.42f, 0.32f, kGround + 0.01f))
                        .Union(Shape::Ellipse(f.At(0.26f, 0.42f), {0.06f * f.w, 0.06f * f.w})));
  // The opening is cut from the shape, so the sky shows through it. Its cut reaches 0.01 below the
  // ground line to leave no sliver at the bottom, and the round top is exactly as wide as the box,
  // 0.12 of the width.
  canvas.Fill(arch, ink);
  // The domed tomb with its two minarets.
  const Shape dome = Shape::Ellipse(f.At(0.72f, 0.42f), {0.12f * f.w, 0.13f * f.h})
                         .Intersect(Shape::Box(f.Box(0.5f, 0.2f, 0.95f, 0.42f)));
  // Neighbouring parts overlap by 0.01, for instance the drum ending at 0.49 on a block starting
  // at 0.48, so that smoothed edges leave no light seam. The dome is the upper half of an ellipse,
  // cut at its centre line.
  const Shape tomb = Shape::Box(f.Box(0.54f, 0.48f, 0.9f, kGround))
                         .Union(Shape::Box(f.Box(0.62f, 0.41f, 0.82f, 0.49f)))
                         .Union(dome)
                         .Union(Shape::Line(f.At(0.72f, 0.3f), f.At(0.72f, 0.22f), f.U(0.012f)));
  canvas.Fill(tomb, ink);
  // The minarets stand 0.21 to either side of the dome's axis at 0.72.
  for (float x : {0.51f, 0.93f}) {
    canvas.FillRect(f.Box(x - 0.015f, 0.32f, x + 0.015f, kGround), ink);
    canvas.FillCircle(f.At(x, 0.32f), f.U(0.025f), ink);
  }
  canvas.FillRect(f.Box(0.0f, kGround - 0.02f, 1.0f, kGround), ink);
}

void Dubai(Canvas& canvas, const Frame& f, Color ink) {
  canvas.FillCircle(f.At(0.2f, 0.5f), f.U(0.12f), Color::Hex(0xffe3a3, 200));
  // The needle tower, narrowing in steps to its spire.
  const float widths[] = {0.16f, 0.12f, 0.085f, 0.055f, 0.03f};
  // The values must decrease from tier to tier, since each tier stands on the one before it.
  const float tops[] = {0.5f, 0.36f, 0.24f, 0.15f, 0.09f};
  // Lower edge of the next tier. The first runs from 0.5 down to the ground at 0.64, the second
  // from 0.36 to 0.51, the third from 0.24 to 0.37: each dips 0.01 into the tier below to hide the
  // joint.
  float bottom = kGround;
  for (int i = 0; i < 5; ++i) {
    canvas.FillRect(f.Box(0.5f - widths[i] / 2, tops[i], 0.5f + widths[i] / 2, bottom), ink);
    bottom = tops[i] + 0.01f;
  }
  canvas.Fill(Shape::Line(f.At(0.5f, 0.1f), f.At(0.5f, 0.02f), f.U(0.01f)), ink);
  // The sail hotel.
  canvas.Fill(Path(f.At(0.1f, kGround))
                  .QuadTo(f.At(0.12f, 0.2f), f.At(0.22f, 0.18f))
                  .QuadTo(f.At(0.3f, 0.4f), f.At(0.34f, kGround))
                  .ToShape(),
              ink);
  canvas.Fill(Shape::Line(f.At(0.22f, 0.18f), f.At(0.22f, 0.12f), f.U(0.01f)), ink);
  // Each row holds the left edge, the top and the right edge of a building.
  for (auto [x0, top, x1] : {std::array{0.64f, 0.32f, 0.74f},
                             {0.76f, 0.42f, 0.86f},
                             {0.88f, 0.5f, 0.97f},
                             {0.36f, 0.46f, 0.42f}}) {
    canvas.FillRect(f.Box(x0, top, x1, kGround), ink);
    // The left edge doubles as the seed, so each block gets its own pattern, and moving a block
    // also changes which of its windows are lit.
    LitWindows(canvas, f, f.Box(x0, top, x1, kGround - 0.02f), static_cast<uint32_t>(x0 * 1000),
               Color::Hex(0xffd27a, 190));
  }
}

void London(Canvas& canvas, const Frame& f, Color ink) {
  // The big wheel.
  const glm::vec2 hub = f.At(0.72f, 0.36f);
  const float r = f.U(0.24f);
  canvas.StrokeCircle(hub, r, f.U(0.014f), ink);
  // Twelve spokes 30 degrees apart, each ending in a cabin on the rim.
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * kPi / 6;
    const glm::vec2 rim = hub + glm::vec2(std::cos(a), std::sin(a)) * r;
    canvas.DrawLine(hub, rim, f.U(0.005f), ink);
    canvas.FillCircle(rim, f.U(0.018f), ink);
  }
  canvas.DrawLine(hub, f.At(0.62f, kGround), f.U(0.014f), ink);
  canvas.DrawLine(hub, f.At(0.82f, kGround), f.U(0.014f), ink);
  // The clock tower and the long hall beside it.
  const Shape tower =
      Shape::Box(f.Box(0.16f, 0.22f, 0.28f, kGround))
          .Union(Shape::Polygon({f.At(0.15f, 0.22f), f.At(0.22f, 0.05f), f.At(0.29f, 0.22f)}));
  canvas.Fill(tower, ink);
  // The clock face has to follow the tower's fill, which would otherwise cover it.
  canvas.FillCircle(f.At(0.22f, 0.3f), f.U(0.04f), Color::Hex(0xf7e7a6));
  canvas.FillRect(f.Box(0.28f, 0.5f, 0.6f, kGround), ink);
  for (float x : {0.32f, 0.4f, 0.48f, 0.56f}) {
    canvas.Fill(Shape::Polygon({f.At(x - 0.02f, 0.5f), f.At(x, 0.44f), f.At(x + 0.02f, 0.5f)}), ink);
  }
  LitWindows(canvas, f, f.Box(0.29f, 0.51f, 0.59f, kGround - 0.02f), 7, Color::Hex(0xf7e7a6, 170));
}

// The foot is given in pixels and lean as a fraction of the card's width by which the crown shifts
// sideways, positive to the right. Thailand plants palms at 0.1 and 0.9 with leans of 0.06 and
// -0.05, so they bend towards each other.
void Palm(Canvas& canvas, const Frame& f, glm::vec2 foot, float lean, Color ink) {
  const glm::vec2 top = foot + glm::vec2(lean * f.w, -0.36f * f.h);
  // The outline climbs the left side of the trunk and returns down the right, tapering from 0.03
  // units at the foot to 0.02 at the crown.
  canvas.Fill(Path(foot + glm::vec2(-f.U(0.015f), 0))
                  .QuadTo(foot + glm::vec2(lean * f.w * 0.2f, -0.2f * f.h), top)
                  .LineTo(top + glm::vec2(f.U(0.02f), 0))
                  .QuadTo(foot + glm::vec2(lean * f.w * 0.2f + f.U(0.03f), -0.2f * f.h),
                          foot + glm::vec2(f.U(0.015f), 0))
                  .ToShape(),
              ink);
  // Fronds: leaves arching out from the crown and drooping towards their tips.
  for (const float degrees : {-172.0f, -140.0f, -108.0f, -72.0f, -40.0f, -8.0f}) {
    // With -90 degrees pointing up, the list is a fan that mirrors around the vertical: -172 pairs
    // with -8, -140 with -40 and -108 with -72.
    const float a = degrees * kPi / 180.0f;
    const glm::vec2 out{std::cos(a), std::sin(a)};
    const float length = f.U(0.2f);
    // The extra downward shift makes the fronds droop. The one at -8 degrees would end slightly
    // above the crown, but its tip lands about 0.31 of its length below it.
    const glm::vec2 tip = top + out * length + glm::vec2(0, length * 0.45f);
    const glm::vec2 mid = top + out * length * 0.55f - glm::vec2(0, length * 0.08f);
    const glm::vec2 normal{-out.y, out.x};
    // Out along one curve and back along another; the different distances of the two control
    // points from the middle give the leaf its thickness.
    canvas.Fill(
        Path(top).QuadTo(mid + normal * f.U(0.035f), tip).QuadTo(mid - normal * f.U(0.012f), top).ToShape(),
        ink);
  }
}

void Thailand(Canvas& canvas, const Frame& f, Color ink) {
  canvas.FillCircle(f.At(0.5f, 0.56f), f.U(0.2f), Color::Hex(0xfff0c2, 170));
  // The temple: a bell-shaped stupa on tiered roofs with upturned ends.
  const Shape stupa = Path(f.At(0.4f, 0.46f))
                          .CubicTo(f.At(0.42f, 0.3f), f.At(0.48f, 0.26f), f.At(0.5f, 0.1f))
                          .CubicTo(f.At(0.52f, 0.26f), f.At(0.58f, 0.3f), f.At(0.6f, 0.46f))
                          .ToShape();
  canvas.Fill(stupa, ink);
  canvas.Fill(Shape::Line(f.At(0.5f, 0.12f), f.At(0.5f, 0.02f), f.U(0.01f)), ink);
  // The second value is half the roof's width. The outermost corners lie at y + 0.02 and the
  // points 0.04 further in at y + 0.05, which is lower on the screen, so the ends appear to turn
  // up.
  for (auto [y, half] : {std::pair{0.46f, 0.22f}, {0.54f, 0.3f}}) {
    canvas.Fill(Shape::Polygon({f.At(0.5f - half, y + 0.02f), f.At(0.5f - half + 0.04f, y + 0.05f),
                                f.At(0.5f + half - 0.04f, y + 0.05f), f.At(0.5f + half, y + 0.02f),
                                f.At(0.5f + half * 0.6f, y - 0.03f), f.At(0.5f - half * 0.6f, y - 0.03f)}),
                ink);
  }
  canvas.FillRect(f.Box(0.24f, 0.58f, 0.76f, kGround), ink);
  Palm(canvas, f, f.At(0.1f, kGround), 0.06f, ink);
  Palm(canvas, f, f.At(0.9f, kGround), -0.05f, ink);
}

void Sydney(Canvas& canvas, const Frame& f, Color ink) {
  canvas.FillCircle(f.At(0.8f, 0.3f), f.U(0.1f), Color::Hex(0xfff1d0, 220));
  // The arch bridge behind.
  canvas.Fill(Shape::Arc(f.At(0.78f, 0.66f), f.U(0.34f), f.U(0.03f), kPi * 1.08f, kPi * 1.92f), ink);
  canvas.FillRect(f.Box(0.4f, 0.5f, 1.0f, 0.53f), ink);
  for (float x : {0.48f, 0.98f}) canvas.FillRect(f.Box(x - 0.025f, 0.44f, x + 0.025f, kGround), ink);
  // The opera house: white sails rising in a row, shaded along one edge.
  const Color shell = Color::Hex(0xf6f1e7);
  const Color shade = Color::Hex(0xcfc4b3);
  canvas.FillRect(f.Box(0.04f, 0.56f, 0.58f, kGround), Color::Hex(0x8b6f5a));
  // Each row gives the left edge, height and width of a sail. The second one starts at 0.2, has
  // its tip at (0.312, 0.27) and returns to the base at 0.36. The base line of 0.57 lies 0.01
  // inside the podium, so no gap shows.
  for (auto [x, height, width] :
       {std::array{0.08f, 0.2f, 0.14f}, {0.2f, 0.3f, 0.16f}, {0.34f, 0.22f, 0.14f}, {0.44f, 0.14f, 0.1f}}) {
    const glm::vec2 foot = f.At(x, 0.57f);
    const glm::vec2 tip = f.At(x + width * 0.7f, 0.57f - height);
    const glm::vec2 back = f.At(x + width, 0.57f);
    canvas.Fill(Path(foot).QuadTo(f.At(x + width * 0.2f, 0.57f - height * 0.8f), tip).LineTo(back).ToShape(),
                shell);
    // Lies over the trailing edge of the sail, so it must follow the white fill.
    canvas.Fill(Shape::Polygon({tip, back, f.At(x + width * 0.78f, 0.57f)}), shade);
  }
}

void NewYork(Canvas& canvas, const Frame& f, Color ink) {
  canvas.FillCircle(f.At(0.16f, 0.16f), f.U(0.07f), Color::Hex(0xf4f1d8));
  // Covers most of the moon with the colour of the upper sky and leaves a crescent on the left.
  // The disc is flat while the sky is a gradient, so the moon has to stay near the top for the
  // cover to blend in.
  canvas.FillCircle(f.At(0.19f, 0.145f), f.U(0.06f), kSkies[5].top);
  const ValueNoise stars(91);
  // A fixed seed keeps the stars in place from one call to the next. Their height is scaled by 0.4
  // to hold them in the upper sky, and the towers painted later hide those behind them.
  for (int i = 0; i < 40; ++i) {
    const glm::vec2 p = f.At(stars.Hash(i, 1), stars.Hash(i, 2) * 0.4f);
    canvas.FillCircle(p, f.U(0.004f) + f.U(0.004f) * stars.Hash(i, 3), Color::Hex(0xffffff, 170));
  }
  const Color light = Color::Hex(0xffd36b, 210);
  struct Tower {
    float x0, top, x1;
  };
  for (const Tower t : {Tower{0.02f, 0.34f, 0.14f},
                        {0.15f, 0.26f, 0.26f},
                        {0.28f, 0.4f, 0.36f},
                        {0.62f, 0.3f, 0.72f},
                        {0.74f, 0.38f, 0.86f},
                        {0.87f, 0.22f, 0.98f}}) {
    canvas.FillRect(f.Box(t.x0, t.top, t.x1, kGround), ink);
    LitWindows(canvas, f, f.Box(t.x0, t.top, t.x1, kGround - 0.01f), static_cast<uint32_t>(t.x0 * 977 + 3),
               light);
  }
  // The stepped tower with its mast in the middle.
  const Shape stepped = Shape::Box(f.Box(0.4f, 0.24f, 0.6f, kGround))
                            .Union(Shape::Box(f.Box(0.44f, 0.16f, 0.56f, 0.25f)))
                            .Union(Shape::Box(f.Box(0.47f, 0.1f, 0.53f, 0.17f)))
                            .Union(Shape::Line(f.At(0.5f, 0.11f), f.At(0.5f, 0.02f), f.U(0.012f)));
  canvas.Fill(stepped, ink);
  // Windows only in the widest tier, slightly inset so that they do not touch its edges.
  LitWindows(canvas, f, f.Box(0.41f, 0.26f, 0.59f, kGround - 0.01f), 5, light);
}

}  // namespace

// ---- Backdrop ----

Image MenuBackground(int width, int height) {
  // Works in two stages. The loop sets each pixel outright, so it has to run first; the lamps,
  // trims and chalk lines are then drawn on top of the same image through the canvas.
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const Frame f = FrameOf(canvas);

  // The large layers in one pass over the pixels (the backdrop is the largest picture of the menu): the
  // sky, the floodlights' glow, the stands as rows of faces blurred into noise, the pitch's mowing bands
  // widening towards the viewer, the light on the grass and the darkened frame.
  constexpr float kStandsTop = 0.36f;
  constexpr float kPitchTop = 0.57f;
  constexpr int kBands = 10;
  // Exponent of the perspective: above 1, equal steps in depth cover more rows the nearer they
  // are. The mowing bands use its inverse and rowY the curve itself, so bands and markings agree.
  constexpr float kBandCurve = 1.45f;
  const ValueNoise crowd(5);
  const float crowdScale = f.U(0.012f);
  const glm::vec2 lamps[] = {f.At(0.1f, 0.1f), f.At(0.9f, 0.1f)};
  const float glowRadius = f.U(0.55f);
  const glm::vec2 centre = f.At(0.5f, 0.5f);
  // Distance at which the darkening reaches full strength. It is longer than the way to the
  // corners: on 1600 x 900 pixels it is 1200, while a corner lies about 918 away and gets some 76
  // percent.
  const float corner = 0.75f * std::max(f.w, f.h);
  for (int y = 0; y < height; ++y) {
    // Measured at the pixel's centre, so v stays strictly between 0 and 1. That keeps the band
    // index further down below kBands.
    const float v = (static_cast<float>(y) + 0.5f) / f.h;
    const float skyT = std::clamp(v / 0.56f, 0.0f, 1.0f);
    // Two gradients that meet in the same middle colour where skyT is 0.6, about a third of the
    // way down the picture, so no edge shows there.
    const Color sky = skyT < 0.6f ? Mix(Color::Hex(0x050c1f), Color::Hex(0x0d2149), skyT / 0.6f)
                                  : Mix(Color::Hex(0x0d2149), Color::Hex(0x16386a), (skyT - 0.6f) / 0.4f);
    // Makes about seven rows of seats over the height of the stands, 0.21 * 33.3. In each row the
    // first 30 percent stays bright and the rest is darkened. It depends on y alone, so it is
    // worked out once per row of pixels.
    const float rowShade = std::fmod(v * 33.3f, 1.0f) < 0.3f ? 0.0f : 0.22f;
    for (int x = 0; x < width; ++x) {
      const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      Color c = sky;
      if (v >= kStandsTop && v < kPitchTop) {
        c = Mix(Color::Hex(0x0b1a35), Color::Hex(0x2a3f66), crowd.Fractal(p / crowdScale, 2))
                .Darker(rowShade);
      } else if (v >= kPitchTop) {
        // Undoes the perspective to find the depth on the pitch. Halfway down the grass, at v =
        // 0.785, the depth is about 0.62, which is band 6 and thus the darker green. The farthest
        // band takes about 3.5 percent of the pitch's height, the nearest about 14.
        const float depth = std::pow((v - kPitchTop) / (1.0f - kPitchTop), 1.0f / kBandCurve);
        c = static_cast<int>(depth * kBands) % 2 ? Color::Hex(0x2f8f3a) : Color::Hex(0x27802f);
        // Distance in units of an ellipse, 1 on its edge. The light is at full strength up to 0.2
        // and has faded out at 1.2.
        const float light = glm::length((p - f.At(0.5f, 0.72f)) / glm::vec2(0.6f * f.w, 0.16f * f.h));
        c = BlendOver(c, Color::Hex(0xd8ffd0, 40), std::clamp(1.2f - light, 0.0f, 1.0f));
      }
      // Skips the distance work for the lower rows. There the lamps are at least half the
      // picture's height away, so the cubed falloff is below 0.001 and the cut leaves no edge.
      if (v < 0.6f) {
        for (const glm::vec2& lamp : lamps) {
          const float d = std::clamp(1.0f - glm::length(p - lamp) / glowRadius, 0.0f, 1.0f);
          c = BlendOver(c, Color::Hex(0xb4d2ff, 120), d * d * d);
        }
      }
      // The shade starts from nothing at 0.55 and grows to the bottom edge, so it has no visible
      // beginning.
      if (v > 0.55f) c = BlendOver(c, Color::Hex(0x020814, 150), (v - 0.55f) / 0.45f);
      c = BlendOver(c, Color::Hex(0x000000, 120), std::clamp(glm::length(p - centre) / corner, 0.0f, 1.0f));
      image.Set(x, y, c);
    }
  }

  for (const float x : {0.1f, 0.9f}) Floodlight(canvas, f, x);
  // These two strips cover the hard changes from sky to stands at 0.36 and from stands to grass at
  // 0.57. They have to move with kStandsTop and kPitchTop.
  canvas.FillRect(f.Box(0, 0.355f, 1, 0.37f), Color::Hex(0x0a1428));
  canvas.FillRect(f.Box(0, 0.555f, 1, 0.57f), Color::Hex(0x1f4d8a));
  // Chalk: the touchlines, the halfway line and the centre circle squashed by the view.
  auto rowY = [&](float t) { return kPitchTop + (1.0f - kPitchTop) * std::pow(t, kBandCurve); };
  // Half the pitch's width at height y, as a fraction of the picture: 0.42 at the far end and 0.92
  // at the bottom. The near ends of the touchlines thus lie outside the picture and run off its
  // sides.
  auto halfWidth = [&](float y) { return 0.42f + (y - kPitchTop) / (1.0f - kPitchTop) * 0.5f; };
  const Color chalk = Color::Hex(0xffffff, 110);
  const float line = f.U(0.006f);
  const float edgeTop = kPitchTop + 0.01f;
  canvas.DrawLine(f.At(0.5f - halfWidth(edgeTop), edgeTop), f.At(0.5f - halfWidth(1.0f), 1.0f), line, chalk);
  canvas.DrawLine(f.At(0.5f + halfWidth(edgeTop), edgeTop), f.At(0.5f + halfWidth(1.0f), 1.0f), line, chalk);
  canvas.DrawLine(f.At(0.5f - halfWidth(edgeTop), edgeTop), f.At(0.5f + halfWidth(edgeTop), edgeTop), line,
                  chalk);
  // A depth of 0.55 lands at about 0.75 of the picture's height, below the middle of the visible
  // grass because of the perspective.
  const float half = rowY(0.55f);
  canvas.DrawLine(f.At(0.5f - halfWidth(half), half), f.At(0.5f + halfWidth(half), half), line, chalk);
  canvas.Fill(Shape::Ellipse(f.At(0.5f, half), {0.2f * f.w, 0.06f * f.h}).Outline(line), chalk);
  canvas.FillCircle(f.At(0.5f, half), line * 1.6f, chalk);
  return image;
}

// ---- Title ----

Image MenuTitle(FontLibrary& fonts, int width, int height) {
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const Frame f = FrameOf(canvas);
  // Whole pixels: a height of 200 gives 5, and anything below 120 falls back to 2.
  const int outline = std::max(2, height / 40);

  // The ribbon under the name, with notched tails.
  const float ry0 = 0.66f, ry1 = 0.94f;
  // The tails reach to x = 0.2, behind the ribbon that starts at 0.16, and hang 0.04 lower. They
  // must be drawn before it so that it covers their inner ends. The fifth point makes the notch.
  canvas.FillPolygon({f.At(0.08f, ry0 + 0.04f), f.At(0.2f, ry0 + 0.04f), f.At(0.2f, ry1 + 0.04f),
                      f.At(0.08f, ry1 + 0.04f), f.At(0.12f, (ry0 + ry1) / 2 + 0.04f)},
                     Color::Hex(0x0d47a1));
  canvas.FillPolygon({f.At(0.92f, ry0 + 0.04f), f.At(0.8f, ry0 + 0.04f), f.At(0.8f, ry1 + 0.04f),
                      f.At(0.92f, ry1 + 0.04f), f.At(0.88f, (ry0 + ry1) / 2 + 0.04f)},
                     Color::Hex(0x0d47a1));
  canvas.FillRoundRect(f.Box(0.16f, ry0, 0.84f, ry1), f.U(0.04f),
                       Paint::Linear(f.At(0, ry0), f.At(0, ry1), Color::Hex(0x42a5f5), Color::Hex(0x1565c0)));
  canvas.StrokeRoundRect(f.Box(0.16f, ry0, 0.84f, ry1), f.U(0.04f), f.U(0.012f), Color::Hex(0x0b3c7d));

  // The width is measured without the outline, so one outline per side is taken off first; the
  // finished name then stays within 0.9 of the picture.
  const int nameSize = FitSize(fonts, "BREVANTA", FontFace::kSansBold, static_cast<int>(f.h * 0.56f),
                               f.w * 0.9f - 2.0f * static_cast<float>(outline));
  // Repeats the name's size and outline so that the shadow has the same silhouette. It is drawn
  // first and slightly lower.
  TextStyle shadow{FontFace::kSansBold, nameSize, Color::Hex(0x000000, 110), Align::kCentre,
                   Align::kCentre,      outline,  Color::Hex(0x000000, 110)};
  canvas.DrawText(fonts, "BREVANTA", f.At(0.5f, 0.36f) + glm::vec2(0, f.U(0.04f)), shadow);
  // The gradient is placed in the picture, from 0.12 to 0.58 of its height, and not relative to
  // the letters. Moving the name away from 0.36 means moving these stops along with it.
  TextStyle name{
      FontFace::kSansBold,
      nameSize,
      Paint::Linear(
          f.At(0, 0.12f), f.At(0, 0.58f),
          {{0.0f, Color::Hex(0xfff6b8)}, {0.5f, Color::Hex(0xffc21a)}, {1.0f, Color::Hex(0xff7b00)}}),
      Align::kCentre,
      Align::kCentre,
      outline,
      Color::Hex(0x4a1c00)};
  canvas.DrawText(fonts, "BREVANTA", f.At(0.5f, 0.36f), name);

  // Limited to 0.56 of the width, which leaves a margin at both ends of the ribbon, 0.68 wide.
  const int subSize =
      FitSize(fonts, "FINGER SOCCER", FontFace::kSansBold, static_cast<int>(f.h * 0.17f), f.w * 0.56f);
  TextStyle sub{FontFace::kSansBold, subSize, colors::kWhite, Align::kCentre,
                Align::kCentre,      0,       colors::kBlack};
  canvas.DrawText(fonts, "FINGER SOCCER", f.At(0.5f, (ry0 + ry1) / 2), sub);
  return image;
}

// ---- Faces ----

int SliceBorder(int size) {
  // Wider than the corner radius of the faces below, at most 0.3 of their height, so a border of
  // this width holds the whole rounding. A size of 100 gives 34. Raising a radius beyond 0.34
  // would break that.
  return std::max(4, static_cast<int>(std::lround(static_cast<float>(size) * 0.34f)));
}

Image PanelFace(int size, Color fill, Color rim) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  const float radius = s * 0.26f;
  const float rimWidth = std::max(2.0f, s * 0.035f);
  canvas.FillRoundRect(canvas.Bounds(), radius, rim);
  // A negative inflation shrinks the rectangle. Taking the rim's width off the radius as well
  // keeps the corners concentric and the rim evenly thick: for size 100 the rim is 3.5 and the
  // radius drops from 26 to 22.5.
  const Rect inner = canvas.Bounds().Inflated(-rimWidth);
  canvas.FillRoundRect(inner, radius - rimWidth,
                       Paint::Linear({0, 0}, {0, s}, fill.Lighter(0.07f), fill.Darker(0.12f)));
  // A faint inner line under the rim catches the light along the top.
  canvas.Fill(Shape::RoundRect(inner.Inflated(-rimWidth * 0.6f), radius - rimWidth * 1.6f)
                  .Outline(std::max(1.0f, s * 0.01f)),
              Paint::Linear({0, 0}, {0, s * 0.5f}, Color::Hex(0xffffff, 60), Color::Hex(0xffffff, 0)));
  return image;
}

Image ButtonFace(int size, Color base) {
  return ButtonFace(size, size, base);
}

Image ButtonFace(int width, int height, Color base) {
  // Corner, lip and inset all derive from the height, so buttons of one height match whatever
  // their width.
  assert(width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float radius = h * 0.3f;
  const float lip = h * 0.07f;
  canvas.FillRoundRect(canvas.Bounds(), radius, base.Darker(0.45f));
  // Stops short of the bottom, so the darker base shows there as a raised edge. At 200 x 100 the
  // face runs from y = 2 to 91 and leaves 9 pixels below it.
  const Rect face{h * 0.02f, h * 0.02f, w - h * 0.04f, h * 0.96f - lip};
  canvas.FillRoundRect(
      face, radius * 0.95f,
      Paint::Linear({0, face.y}, {0, face.Bottom()}, base.Lighter(0.18f), base.Darker(0.06f)));
  // The gloss is a plain rectangle; the clip keeps its square corners from spilling over the
  // rounded ones.
  canvas.SetClip(Shape::RoundRect(face, radius * 0.95f));
  canvas.FillRect(Rect{face.x, face.y, face.w, face.h * 0.46f},
                  Paint::Linear({0, face.y}, {0, face.y + face.h * 0.46f}, Color::Hex(0xffffff, 80),
                                Color::Hex(0xffffff, 18)));
  // The outline that follows is not meant to be confined to the face, so the clip is lifted first.
  canvas.ResetClip();
  canvas.Fill(Shape::RoundRect(face, radius * 0.95f).Outline(std::max(1.0f, h * 0.012f)),
              base.Lighter(0.3f).WithAlpha(120));
  return image;
}

Image FieldFace(int size, Color fill, Color rim) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  canvas.FillRoundRect(canvas.Bounds(), s * 0.22f, rim);
  canvas.FillRoundRect(canvas.Bounds().Inflated(-std::max(2.0f, s * 0.03f)), s * 0.2f, fill);
  return image;
}

// ---- Icons ----

Image Glyph(MenuGlyph glyph, int size, Color ink) {
  assert(size > 0);
  // The ball is a full-colour texture, so the ink has no effect on it.
  if (glyph == MenuGlyph::kBall) return BallTexture(size);
  Image image(size, size);
  Canvas canvas(image);
  canvas.Fill(GlyphShape(glyph, Grid{static_cast<float>(size)}), ink);
  return image;
}

Image IconButton(MenuGlyph glyph, int size, Color base) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  const glm::vec2 c = canvas.Centre();
  const float r = s * 0.47f;
  canvas.FillSoft(Shape::Circle(c + glm::vec2(0, s * 0.02f), r), s * 0.04f, Color::Hex(0x000000, 90));
  // This disc sits lower than the face and is a little larger. At size 100 it reaches y = 99.5 and
  // the face only about 93, so a dark edge shows at the bottom, while at the top the face covers
  // it.
  canvas.FillCircle(c + glm::vec2(0, s * 0.025f), r, base.Darker(0.45f));
  const glm::vec2 fc = c - glm::vec2(0, s * 0.01f);
  canvas.FillCircle(
      fc, r * 0.94f,
      Paint::Linear(fc - glm::vec2(0, r), fc + glm::vec2(0, r), base.Lighter(0.22f), base.Darker(0.08f)));
  canvas.FillCircle(fc, r * 0.94f,
                    Paint::Radial(fc - glm::vec2(r * 0.3f, r * 0.45f), r * 0.9f, Color::Hex(0xffffff, 60),
                                  Color::Hex(0xffffff, 0)));
  canvas.StrokeCircle(fc, r * 0.94f, std::max(1.0f, s * 0.015f), base.Lighter(0.35f).WithAlpha(140));
  // Glyph asserts a positive size, and for a one-pixel button the product would truncate to 0.
  const int inner = std::max(1, static_cast<int>(s * 0.58f));
  const Image mark = Glyph(glyph, inner);
  const float at = (s - static_cast<float>(inner)) * 0.5f;
  // Rounded to whole pixels, and raised by the same 0.01 as the face so that the mark sits in its
  // middle.
  canvas.DrawImage(mark, {std::round(at), std::round(at - s * 0.01f)});
  return image;
}

Image ChallengeIcon(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  const glm::vec2 c = canvas.Centre();
  canvas.FillSoft(Shape::Circle(c + glm::vec2(0, s * 0.02f), s * 0.47f), s * 0.04f,
                  Color::Hex(0x000000, 100));
  canvas.FillCircle(c, s * 0.46f,
                    Paint::Linear(c - glm::vec2(0, s * 0.46f), c + glm::vec2(0, s * 0.46f),
                                  Color::Hex(0x9c5a24), Color::Hex(0x5d3010)));
  canvas.FillCircle(c, s * 0.38f,
                    Paint::Radial(c - glm::vec2(s * 0.1f, s * 0.12f), s * 0.45f, Color::Hex(0xfbe3b5),
                                  Color::Hex(0xe2b574)));
  // The grain goes on before the target and the coins, so it marks only the wood.
  canvas.Grain(Shape::Circle(c, s * 0.38f), s * 0.05f, 0.06f, 17);
  // The target at the centre and three coins round it: black, white and the red queen.
  canvas.StrokeCircle(c, s * 0.2f, std::max(1.0f, s * 0.018f), Color::Hex(0x8a2b1a));
  canvas.StrokeCircle(c, s * 0.12f, std::max(1.0f, s * 0.014f), Color::Hex(0x8a2b1a));
  canvas.FillCircle(c, s * 0.05f, Color::Hex(0xc62828));
  // Offsets from the centre as fractions of the size, with y downwards: at size 200 the black coin
  // sits 34 pixels left and 24 below.
  const struct {
    float x = 0, y = 0;
    Color face;
  } coins[] = {{-0.17f, 0.12f, Color::Hex(0x222222)},
               {0.18f, 0.1f, Color::Hex(0xf5f0e6)},
               {0.02f, -0.2f, Color::Hex(0xd32f2f)}};
  for (const auto& coin : coins) {
    const glm::vec2 p = c + glm::vec2(coin.x, coin.y) * s;
    canvas.FillCircle(p + glm::vec2(0, s * 0.012f), s * 0.075f, Color::Hex(0x000000, 80));
    canvas.FillCircle(p, s * 0.075f, coin.face);
    canvas.StrokeCircle(p, s * 0.05f, std::max(1.0f, s * 0.01f), coin.face.Darker(0.25f));
  }
  canvas.StrokeCircle(c, s * 0.46f, std::max(1.0f, s * 0.02f), Color::Hex(0xffcc66, 200));
  return image;
}

Image ReadyMark(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const Grid g{static_cast<float>(size)};
  // The red disc is 7 units smaller in radius, which leaves this one visible as a white rim.
  canvas.FillCircle(g.P(50, 50), g.L(48), colors::kWhite);
  canvas.FillCircle(g.P(50, 50), g.L(41),
                    Paint::Linear(g.P(50, 10), g.P(50, 90), Color::Hex(0xff5a4f), Color::Hex(0xc62828)));
  canvas.Fill(Shape::RoundRect(g.R(43, 20, 14, 40), g.L(6)), colors::kWhite);
  canvas.FillCircle(g.P(50, 72), g.L(8), colors::kWhite);
  return image;
}

Image LevelStar(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  // A star standing on two points reaches 0.48 above its centre but only about 0.39 below. The
  // small shift down makes the margins at top and bottom more even.
  const glm::vec2 c = canvas.Centre() + glm::vec2(0, s * 0.03f);
  const Shape star = Shape::Star(c, s * 0.48f, s * 0.3f, 5, -kPi / 2);
  // The same star grown outwards by 0.02; drawn first, it remains visible as a dark border.
  canvas.Fill(star.Offset(s * 0.02f), Color::Hex(0x8a4b00));
  canvas.Fill(star, Paint::Linear(c - glm::vec2(0, s * 0.45f), c + glm::vec2(0, s * 0.4f),
                                  Color::Hex(0xffe680), Color::Hex(0xf59d00)));
  canvas.Fill(Shape::Star(c, s * 0.36f, s * 0.22f, 5, -kPi / 2).Outline(std::max(1.0f, s * 0.015f)),
              Color::Hex(0xfff5c0, 150));
  return image;
}

Image AvatarFrame(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  const glm::vec2 c = canvas.Centre();
  canvas.FillSoft(Shape::Circle(c + glm::vec2(0, s * 0.02f), s * 0.47f), s * 0.04f,
                  Color::Hex(0x000000, 110));
  canvas.FillCircle(c, s * 0.48f,
                    Paint::Linear(c - glm::vec2(s * 0.3f, s * 0.48f), c + glm::vec2(s * 0.3f, s * 0.48f),
                                  Color::Hex(0xffe27a), Color::Hex(0xd98a00)));
  // The middle is filled, not left open, so an avatar has to be drawn on top of this picture,
  // within 0.41 of the size from the centre.
  canvas.FillCircle(c, s * 0.41f, Color::Hex(0x0d1b36));
  return image;
}

Image SwitchFace(bool on, int height) {
  assert(height > 0);
  const int width = height * 2;
  Image image(width, height);
  Canvas canvas(image);
  const float h = static_cast<float>(height);
  const Rect track{h * 0.04f, h * 0.08f, static_cast<float>(width) - h * 0.08f, h * 0.84f};
  const Color base = on ? Color::Hex(0x34c759) : Color::Hex(0x59637a);
  canvas.FillRoundRect(track, track.h * 0.5f, base.Darker(0.35f));
  canvas.FillRoundRect(
      track.Inflated(-h * 0.05f), track.h * 0.45f,
      Paint::Linear({0, track.y}, {0, track.Bottom()}, base.Darker(0.1f), base.Lighter(0.1f)));
  const float r = track.h * 0.42f;
  // Half the track's height from either end, so the knob shares its centre with the rounded end.
  // At height 100 it sits at x = 154 when on and 46 when off.
  const glm::vec2 knob{on ? track.Right() - track.h * 0.5f : track.x + track.h * 0.5f,
                       track.y + track.h * 0.5f};
  canvas.FillSoft(Shape::Circle(knob + glm::vec2(0, h * 0.04f), r), h * 0.06f, Color::Hex(0x000000, 90));
  canvas.FillCircle(
      knob, r,
      Paint::Linear(knob - glm::vec2(0, r), knob + glm::vec2(0, r), colors::kWhite, Color::Hex(0xdfe3ea)));
  return image;
}

// ---- Cities ----

int CityCount() {
  // Follows from the table of names, so the valid city numbers are 0 to 5.
  return static_cast<int>(kCityNames.size());
}

std::string_view CityName(int city) {
  assert(city >= 0 && city < CityCount());
  // The view refers to a constant string literal, so it stays valid for the whole run.
  return kCityNames[static_cast<std::size_t>(city)];
}

Image CityCard(int city, int width, int height) {
  assert(city >= 0 && city < CityCount() && width > 0 && height > 0);
  Image image(width, height);
  Canvas canvas(image);
  const Frame f = FrameOf(canvas);
  const Sky& sky = kSkies[static_cast<std::size_t>(city)];
  const float radius = f.U(0.09f);
  const Shape card = Shape::RoundRect(canvas.Bounds(), radius);
  canvas.FillRect(canvas.Bounds(), Paint::Linear(f.At(0, 0), f.At(0, kGround), sky.top, sky.horizon));
  // The cases follow the order of kSkies and kCityNames. The assertion above leaves only number 5
  // for the default branch.
  switch (city) {
    case 0:
      Delhi(canvas, f, sky.silhouette);
      break;
    case 1:
      Dubai(canvas, f, sky.silhouette);
      break;
    case 2:
      London(canvas, f, sky.silhouette);
      break;
    case 3:
      Thailand(canvas, f, sky.silhouette);
      break;
    case 4:
      Sydney(canvas, f, sky.silhouette);
      break;
    default:
      NewYork(canvas, f, sky.silhouette);
      break;
  }
  // The ground (water in the harbour cities) under the skyline, then the shade that carries the labels.
  canvas.FillRect(f.Box(0, kGround, 1, 1),
                  Paint::Linear(f.At(0, kGround), f.At(0, 1), sky.ground, sky.ground.Darker(0.5f)));
  // London and Sydney stand by the water and get five pale streaks. The remainders vary where each
  // starts and ends, so they do not line up.
  if (city == 2 || city == 4) {
    for (int i = 0; i < 5; ++i) {
      const float y = kGround + 0.03f + 0.05f * static_cast<float>(i);
      canvas.DrawLine(f.At(0.1f + 0.07f * static_cast<float>(i % 3), y),
                      f.At(0.5f + 0.08f * static_cast<float>(i % 2), y), f.U(0.006f),
                      Color::Hex(0xffffff, 60));
    }
  }
  // Begins above the ground line and also darkens the foot of the skyline and the streaks, so it
  // has to follow both.
  canvas.FillRect(f.Box(0, 0.55f, 1, 1), Paint::Linear(f.At(0, 0.55f), f.At(0, 0.8f), Color::Hex(0x000000, 0),
                                                       Color::Hex(0x000000, 150)));
  // Drawn before the corners are cut, so the frame is trimmed along the same curve.
  canvas.Fill(card.Outline(std::max(2.0f, f.U(0.02f))), Color::Hex(0xffffff, 150));
  // The rounded corners cut once at the end: a clip would be tested for every pixel of every layer.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      // Only pixels within the radius of both a vertical and a horizontal edge can lie in a
      // rounded corner; these two tests pass over the rest.
      if (p.x > radius && p.x < f.w - radius) continue;
      if (p.y > radius && p.y < f.h - radius) continue;
      // The distance is negative inside the card, so the alpha fades over one pixel across the
      // edge: full from half a pixel inside, gone half a pixel outside. At 0.25 outside, keep is
      // 0.25 and an alpha of 255 becomes 64.
      const float keep = std::clamp(0.5f - card.Distance(p), 0.0f, 1.0f);
      Color c = image.At(x, y);
      c.a = static_cast<uint8_t>(std::lround(static_cast<float>(c.a) * keep));
      image.Set(x, y, c);
    }
  }
  return image;
}

}  // namespace art
