/*
 * Draws the striker discs from code and serves them by index from one table. Each design hands
 * MakeDisc a rim colour and a face painter; MakeDisc fills the rim, clips to the face, runs the
 * painter, then adds gloss and edge lines on top. Painters can therefore draw past the face's edge
 * and leave the trimming to the clip. Nearly all measurements are fractions of the radius, so a
 * design keeps its proportions at different sizes. Images are drawn anew on each call.
 */
#include "scenes/art/striker_art.h"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

#include "scenes/art/canvas.h"
#include "scenes/art/path.h"

namespace art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Proportions of every disc, as fractions of its radius.
constexpr float kFace = 0.84f;  // the face inside the rim

// What a face painter gets to work with. It only refers to the canvas, which is a local of
// MakeDisc, so a painter must not keep a Disc after it returns.
struct Disc {
  Canvas& canvas;
  glm::vec2 c;
  float r;

  // Turns radius units around the centre into pixels, with y growing downwards. On a 128 pixel
  // disc, At(-0.5, 0.25) is 32 left of and 16 below the centre.
  glm::vec2 At(float x, float y) const { return c + glm::vec2(x, y) * r; }
  Shape Face() const { return Shape::Circle(c, r * kFace); }
};

// Rim, then `face` paints the face inside a clip, then the shared gloss and edge shading on top.
template <typename FacePainter>
Image MakeDisc(int size, Color rim, FacePainter face) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const Disc d{canvas, canvas.Centre(), static_cast<float>(size) * 0.5f};
  canvas.FillCircle(
      d.c, d.r, Paint::Linear(d.At(-0.6f, -0.8f), d.At(0.6f, 0.8f), rim.Lighter(0.18f), rim.Darker(0.18f)));
  // The clip has to cover both the painter and the gloss, and has to be gone before the hairline
  // below, which straddles the face's edge and would lose its outer half.
  canvas.SetClip(d.Face());
  face(d);
  // Flat gloss: a soft light cap at the top left and a faint shade along the lower right of the face.
  canvas.FillSoft(Shape::Ellipse(d.At(-0.22f, -0.34f), glm::vec2(0.62f, 0.42f) * d.r)
                      .Rotated(d.At(-0.22f, -0.34f), -0.5f),
                  d.r * 0.35f, Color::Hex(0xffffff, 46));
  // The face minus the same circle moved up and left leaves a thin crescent at the lower right.
  canvas.Fill(d.Face().Subtract(Shape::Circle(d.At(-0.05f, -0.06f), d.r * kFace)), Color::Hex(0x000000, 40));
  canvas.ResetClip();
  // A hairline between rim and face, and a darker outer edge so the disc stands off the grass.
  canvas.FillRing(d.c, d.r * kFace - std::max(0.8f, d.r * 0.018f), d.r * kFace + std::max(0.8f, d.r * 0.018f),
                  Color::Hex(0x000000, 60));
  // The minimum keeps the edge visible on small discs: radius 64 gives 1.92 pixels, while radius
  // 20 would give 0.6 and is raised to 1.
  canvas.FillRing(d.c, d.r - std::max(1.0f, d.r * 0.03f), d.r, rim.Darker(0.45f).Faded(0.8f));
  return image;
}

// The two team colours share one cut: a face with a soft glow, an inner ring and a raised centre cap.
Image Classic(int size, Color face, Color rim) {
  return MakeDisc(size, rim, [face](const Disc& d) {
    d.canvas.FillCircle(d.c, d.r,
                        Paint::Radial(d.At(-0.15f, -0.2f), d.r, face.Lighter(0.22f), face.Darker(0.12f)));
    d.canvas.FillRing(d.c, d.r * 0.5f, d.r * 0.58f, face.Darker(0.25f));
    // The cap's gradient runs to 0.4 of the radius, slightly past the cap's own edge at 0.36, and
    // the white ring then starts exactly at that edge.
    d.canvas.FillCircle(d.c, d.r * 0.36f,
                        Paint::Radial(d.At(-0.1f, -0.12f), d.r * 0.4f, face.Lighter(0.35f), face));
    d.canvas.FillRing(d.c, d.r * 0.36f, d.r * 0.41f, Color::Hex(0xffffff, 200));
  });
}

Image Stripes(int size) {
  const Color green = Color::Hex(0x1f9e4a), white = Color::Hex(0xf4f7f2);
  return MakeDisc(size, Color::Hex(0x146b32), [=](const Disc& d) {
    // The last argument subtracts the centre's position in units of the stripe length, which ties
    // the pattern to the disc's centre rather than the image's left edge. Since the centre's x
    // equals the radius, it comes to 0.25 - 1/0.42, about -2.13, at every size.
    d.canvas.FillCircle(d.c, d.r,
                        Paint::Stripes(green, white, d.r * 0.42f, 0, 0.5f, 0.25f - d.c.x / (d.r * 0.42f)));
  });
}

Image Target(int size) {
  const std::array<Color, 2> bands{Color::Hex(0xff8a00), Color::Hex(0xffd84a)};
  return MakeDisc(size, Color::Hex(0xd9480f), [=](const Disc& d) {
    // Painted from the largest circle inwards, since each covers the middle of the one before. The
    // radii are 0.84, 0.70, 0.56, 0.42, 0.28 and 0.14, alternating orange and yellow; the red dot
    // of 0.12 leaves a thin yellow edge of the last.
    for (int i = 0; i < 6; ++i) {
      d.canvas.FillCircle(d.c, d.r * (kFace - 0.14f * static_cast<float>(i)),
                          bands[static_cast<size_t>(i % 2)]);
    }
    d.canvas.FillCircle(d.c, d.r * 0.12f, Color::Hex(0xd9480f));
  });
}

Image StarDesign(int size) {
  const Color gold = Color::Hex(0xffc933);
  return MakeDisc(size, gold, [=](const Disc& d) {
    d.canvas.FillCircle(d.c, d.r, Paint::Radial(d.c, d.r, Color::Hex(0x8a4dff), Color::Hex(0x5423b8)));
    // Small stars around the big one, like a badge.
    for (int i = 0; i < 5; ++i) {
      // The first small star is at -90 + 36 = -54 degrees and the rest follow every 72, which puts
      // them in the gaps between the big star's points.
      const float a = -kPi / 2 + kPi / 5 + 2 * kPi * static_cast<float>(i) / 5;
      const glm::vec2 p = d.c + d.r * 0.66f * glm::vec2(std::cos(a), std::sin(a));
      d.canvas.Fill(Shape::Star(p, d.r * 0.08f, d.r * 0.035f, 5, -kPi / 2), gold.Faded(0.85f));
    }
    const Shape star = Shape::Star(d.c, d.r * 0.55f, d.r * 0.23f, 5, -kPi / 2);
    // The soft shadow is the same star moved slightly down, and must be drawn before the star that
    // covers it.
    d.canvas.FillSoft(star.Translated({0, d.r * 0.04f}), d.r * 0.06f, Color::Hex(0x1c0a47, 110));
    d.canvas.Fill(star,
                  Paint::Linear(d.At(0, -0.55f), d.At(0, 0.45f), Color::Hex(0xffe27a), Color::Hex(0xffae00)));
  });
}

Image Halves(int size) {
  return MakeDisc(size, Color::Hex(0xeef2f6), [](const Disc& d) {
    d.canvas.FillCircle(d.c, d.r, Color::Hex(0x1b3a6e));
    // The left half of the disc's bounding square, turned 45 degrees about the centre. It still
    // covers half the disc, and its straight edge falls on the diagonal that the white line then
    // hides.
    const Shape half = Shape::Box({d.c.x - d.r, d.c.y - d.r, d.r, 2 * d.r}).Rotated(d.c, kPi / 4);
    d.canvas.Fill(half, Color::Hex(0x00b3a4));
    d.canvas.Fill(Shape::Line(d.At(-1, 1), d.At(1, -1), d.r * 0.1f), Color::Hex(0xffffff, 230));
  });
}

Image Chequer(int size) {
  return MakeDisc(size, Color::Hex(0x1e1e1e), [](const Disc& d) {
    d.canvas.FillCircle(d.c, d.r, Color::Hex(0xffd21f));
    // Five cells span the face's diameter exactly: on a 128 pixel disc that is 107.52 / 5, about
    // 21.5 pixels each. Starting 2.5 cells from the centre puts the middle cell right on it.
    const float cell = d.r * 2 * kFace / 5;
    const glm::vec2 origin = d.c - glm::vec2(cell * 2.5f);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        // Cells with an even sum keep the yellow beneath, so the middle cell (2, 2) and the
        // corners are yellow and 12 of the 25 are painted dark.
        if ((x + y) % 2 == 0) continue;
        d.canvas.FillRect(
            {origin.x + cell * static_cast<float>(x), origin.y + cell * static_cast<float>(y), cell, cell},
            Color::Hex(0x222222));
      }
    }
  });
}

// One tongue of fire rising from below the face, `w` wide at its foot, tip at (tipX, tipY) in radius units.
Shape Flame(const Disc& d, float footX, float w, float tipX, float tipY) {
  // The foot lies at 1.0, outside the face's edge at 0.84, so the clip hides the flat base of the
  // flame.
  const float foot = 1.0f;
  // Runs up the left side to the tip and down the right, where the control point at 0.7 of the
  // width makes that side bulge beyond the foot.
  return Path(d.At(footX - w / 2, foot))
      .CubicTo(d.At(footX - w / 2, foot - 0.5f), d.At(tipX - w * 0.35f, tipY + 0.45f), d.At(tipX, tipY))
      .CubicTo(d.At(tipX + w * 0.1f, tipY + 0.35f), d.At(footX + w * 0.7f, foot - 0.6f),
               d.At(footX + w / 2, foot))
      .ToShape();
}

Image FlameDesign(int size) {
  return MakeDisc(size, Color::Hex(0xe8431c), [](const Disc& d) {
    d.canvas.FillCircle(d.c, d.r,
                        Paint::Radial(d.At(0, 0.7f), d.r * 1.5f, Color::Hex(0x5a1408), Color::Hex(0x1d0906)));
    const Paint outer = Paint::Linear(d.At(0, 1), d.At(0, -0.7f), Color::Hex(0xff5a1f), Color::Hex(0xffa31a));
    const Paint inner = Paint::Linear(d.At(0, 1), d.At(0, -0.3f), Color::Hex(0xffb21f), Color::Hex(0xfff06b));
    // Order matters: the two side tongues come first, the tall middle one overlaps them, and the
    // narrower, shorter inner tongues go on last as the bright cores.
    d.canvas.Fill(Flame(d, -0.5f, 0.7f, -0.62f, -0.25f), outer);
    d.canvas.Fill(Flame(d, 0.52f, 0.7f, 0.66f, -0.2f), outer);
    d.canvas.Fill(Flame(d, 0.0f, 1.0f, 0.08f, -0.78f), outer);
    d.canvas.Fill(Flame(d, -0.42f, 0.4f, -0.46f, 0.2f), inner);
    d.canvas.Fill(Flame(d, 0.44f, 0.4f, 0.52f, 0.25f), inner);
    d.canvas.Fill(Flame(d, 0.02f, 0.6f, 0.06f, -0.3f), inner);
  });
}

Image Lightning(int size) {
  const Color yellow = Color::Hex(0xffd600);
  return MakeDisc(size, yellow, [=](const Disc& d) {
    d.canvas.FillCircle(d.c, d.r,
                        Paint::Radial(d.At(-0.1f, -0.2f), d.r, Color::Hex(0x27407a), Color::Hex(0x101c3d)));
    // The points go from the top left corner down the left edge to the tip at (-0.2, 0.8), then
    // back up the right edge.
    const std::vector<glm::vec2> bolt{d.At(0.12f, -0.78f), d.At(-0.42f, 0.08f), d.At(-0.04f, 0.08f),
                                      d.At(-0.2f, 0.8f),   d.At(0.44f, -0.14f), d.At(0.04f, -0.14f),
                                      d.At(0.26f, -0.78f)};
    const Shape shape = Shape::Polygon(bolt);
    // The glow uses the bolt widened by 0.06 of the radius and goes underneath, so it shows as a
    // halo around the sharp shape.
    d.canvas.FillSoft(shape.Offset(d.r * 0.06f), d.r * 0.2f, Color::Hex(0xffe14d, 90));
    d.canvas.Fill(shape,
                  Paint::Linear(d.At(0, -0.8f), d.At(0, 0.8f), Color::Hex(0xfff27a), Color::Hex(0xffb300)));
  });
}

Image Ice(int size) {
  return MakeDisc(size, Color::Hex(0x3fb6ee), [](const Disc& d) {
    d.canvas.FillCircle(d.c, d.r,
                        Paint::Radial(d.At(-0.2f, -0.25f), d.r, Color::Hex(0xe6f8ff), Color::Hex(0x9adcf7)));
    const Color flake = Color::Hex(0xffffff);
    const Color shade = Color::Hex(0x2a8fc4, 150);
    const float w = d.r * 0.085f;
    // The whole flake is drawn in shade, slightly lower, and then again in white. Doing both for
    // one arm at a time would drop later shadows onto arms that are already white.
    for (int pass = 0; pass < 2; ++pass) {
      const Color c = pass == 0 ? shade : flake;
      const glm::vec2 off = pass == 0 ? glm::vec2(0, d.r * 0.03f) : glm::vec2(0);
      for (int i = 0; i < 6; ++i) {
        const float a = kPi / 2 + kPi * static_cast<float>(i) / 3;
        const glm::vec2 dir(std::cos(a), std::sin(a));
        // A quarter turn from the arm's direction; adding it to or subtracting it from that
        // direction gives the two twigs at 45 degrees.
        const glm::vec2 side(-dir.y, dir.x);
        d.canvas.DrawLine(d.c + off, d.c + off + dir * d.r * 0.62f, w, c);
        const glm::vec2 fork = d.c + off + dir * d.r * 0.38f;
        d.canvas.DrawLine(fork, fork + (dir + side) * d.r * 0.16f, w * 0.8f, c);
        d.canvas.DrawLine(fork, fork + (dir - side) * d.r * 0.16f, w * 0.8f, c);
      }
      // Drawn after the arms so that the hexagon covers the place where they meet.
      d.canvas.Fill(Shape::RegularPolygon(d.c + off, d.r * 0.13f, 6, kPi / 6), c);
    }
  });
}

// A view of a literal and a plain function pointer, which lets the whole table be a compile-time
// constant.
struct Design {
  std::string_view name;
  Image (*make)(int size);
};

Image Blue(int size) {
  return Classic(size, Color::Hex(0x1f6fe0), Color::Hex(0xf1f5fb));
}
Image Red(int size) {
  return Classic(size, Color::Hex(0xe0312b), Color::Hex(0xf1f5fb));
}

// The position in this table is the index callers use, so reordering changes which design an index
// means. Keep the array size in step with the list: a shorter list still compiles but leaves
// entries with a null `make`.
constexpr std::array<Design, 10> kDesigns{{
    {"Royal Blue", Blue},
    {"Crimson", Red},
    {"Meadow Stripes", Stripes},
    {"Bullseye", Target},
    {"Star Badge", StarDesign},
    {"Split", Halves},
    {"Chequer", Chequer},
    {"Inferno", FlameDesign},
    {"Thunder", Lightning},
    {"Frost", Ice},
}};

}  // namespace

int StrikerDesignCount() {
  return static_cast<int>(kDesigns.size());
}

Image StrikerDesign(int index, int size) {
  // Checked only in builds with asserts on; the table lookup itself has no bounds check.
  assert(index >= 0 && index < StrikerDesignCount());
  return kDesigns[static_cast<size_t>(index)].make(size);
}

// The view points at a string literal and stays valid for the life of the program.
std::string_view StrikerDesignName(int index) {
  assert(index >= 0 && index < StrikerDesignCount());
  return kDesigns[static_cast<size_t>(index)].name;
}

}  // namespace art
