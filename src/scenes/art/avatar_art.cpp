/*
 * Draws one of ten fixed portraits by stacking flat shapes from back to front. Avatar picks a Look
 * by index, clips the canvas to a circle and passes a Frame to HairBehind, HairFront and Face,
 * which place their shapes in units relative to the figure. Later layers cover earlier ones, so
 * the order of calls is part of the picture. Each call draws a new image.
 */
#include "scenes/art/avatar_art.h"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

#include "scenes/art/canvas.h"
#include "scenes/art/path.h"

namespace art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Selects the branch in HairBehind and HairFront; kBeard also turns off the cheeks in Face.
enum class Hair { kShort, kLong, kBun, kSpiky, kBeard, kCap, kCurly, kPonytail, kSidePart, kBuzz };

// The rows of kLooks are positional, so they depend on this field order.
struct Look {
  Color background;
  Color skin;
  Color hair;
  Color shirt;
  Hair style = Hair::kShort;
  bool glasses = false;
};

// The row number is the avatar index. Reordering rows changes the picture behind an existing
// index, while appending keeps it; the array size must grow along.
constexpr std::array<Look, 10> kLooks{{
    {Color::Hex(0x4f8ef7), Color::Hex(0xf2c7a5), Color::Hex(0x3b2a20), Color::Hex(0xff7043), Hair::kShort,
     false},
    {Color::Hex(0xff8a65), Color::Hex(0xe0ac84), Color::Hex(0x6b3b1f), Color::Hex(0x26a69a), Hair::kLong,
     false},
    {Color::Hex(0x66bb6a), Color::Hex(0x8d5a3b), Color::Hex(0x1e1512), Color::Hex(0xffca28), Hair::kBun,
     false},
    {Color::Hex(0xab47bc), Color::Hex(0xf6d2b8), Color::Hex(0xf4511e), Color::Hex(0x263238), Hair::kSpiky,
     false},
    {Color::Hex(0x26c6da), Color::Hex(0xc68b62), Color::Hex(0x2d1f18), Color::Hex(0x5c6bc0), Hair::kBeard,
     true},
    {Color::Hex(0xffca28), Color::Hex(0xf0c09a), Color::Hex(0x4e342e), Color::Hex(0xe53935), Hair::kCap,
     false},
    {Color::Hex(0xec407a), Color::Hex(0x6d4330), Color::Hex(0x15100e), Color::Hex(0xffffff), Hair::kCurly,
     false},
    {Color::Hex(0x5c6bc0), Color::Hex(0xf5cba7), Color::Hex(0xe0b040), Color::Hex(0xef5350), Hair::kPonytail,
     true},
    {Color::Hex(0x8d6e63), Color::Hex(0xe8b58e), Color::Hex(0x222222), Color::Hex(0x42a5f5), Hair::kSidePart,
     false},
    {Color::Hex(0x00897b), Color::Hex(0xa86b47), Color::Hex(0x2b1d16), Color::Hex(0xffb300), Hair::kBuzz,
     false},
}};

// Maps figure units to pixels, with y growing downward. At moves and scales a point, Size only
// scales. At an image size of 100, r is 50 * 1.22 = 61, so a width of 0.2 becomes 12.2 pixels. It
// refers to the canvas, which must outlive it.
struct Frame {
  Canvas& canvas;
  glm::vec2 c;
  float r;
  glm::vec2 At(float x, float y) const { return c + glm::vec2(x, y) * r; }
  glm::vec2 Size(float x, float y) const { return glm::vec2(x, y) * r; }
};

// Only HeadShape uses these. Hair, ears and facial features have their own numbers chosen to fit,
// so moving the head means moving them too.
constexpr glm::vec2 kHead{0.0f, -0.08f};
constexpr glm::vec2 kHeadRadii{0.34f, 0.39f};

Shape HeadShape(const Frame& f) {
  return Shape::Ellipse(f.At(kHead.x, kHead.y), f.Size(kHeadRadii.x, kHeadRadii.y));
}

// The top of the head covered by hair: the head's ellipse grown a little, minus a lower ellipse for the face.
Shape HairCap(const Frame& f, float hairline) {
  // The face ellipse has its top at hairline - 0.12. With a hairline of -0.28 that is -0.40, while
  // the hair reaches -0.51, leaving a band 0.11 high in the middle. A larger hairline lowers the
  // edge of the hair.
  return Shape::Ellipse(f.At(0, -0.13f), f.Size(0.38f, 0.38f))
      .Subtract(Shape::Ellipse(f.At(0, hairline + 0.3f), f.Size(0.36f, 0.42f)));
}

// A lock of hair over the forehead, kept inside the outline of the hair so it never sticks out.
Shape Lock(const Frame& f, glm::vec2 at, glm::vec2 radii, float turn) {
  // The lock turns about its own centre before it is cut, so the outline stays upright. That
  // outline repeats the outer ellipse of HairCap, and the two must stay equal.
  return Shape::Ellipse(f.At(at.x, at.y), f.Size(radii.x, radii.y))
      .Rotated(f.At(at.x, at.y), turn)
      .Intersect(Shape::Ellipse(f.At(0, -0.13f), f.Size(0.38f, 0.38f)));
}

// Hair that lies behind the head and shoulders is drawn first.
void HairBehind(const Frame& f, const Look& l) {
  switch (l.style) {
    case Hair::kLong:
      f.canvas.Fill(
          Shape::RoundRect({f.At(-0.44f, -0.4f).x, f.At(0, -0.4f).y, 0.88f * f.r, 0.85f * f.r}, 0.3f * f.r),
          l.hair);
      break;
    case Hair::kBun:
      // The circle reaches up to -0.67 and the hair cap to -0.51, so only the top of the bun shows
      // above the head.
      f.canvas.FillCircle(f.At(0, -0.5f), 0.17f * f.r, l.hair);
      break;
    case Hair::kPonytail:
      // Both ends of the path lie inside the head, which is drawn later and hides where the tail
      // begins.
      f.canvas.Fill(Path(f.At(0.2f, -0.3f))
                        .CubicTo(f.At(0.62f, -0.3f), f.At(0.62f, 0.2f), f.At(0.5f, 0.42f))
                        .CubicTo(f.At(0.44f, 0.2f), f.At(0.4f, -0.05f), f.At(0.22f, -0.05f))
                        .ToShape(),
                    l.hair);
      break;
    case Hair::kCurly:
      for (int i = 0; i < 9; ++i) {
        // The angle runs from pi to 2 pi, the upper half circle when y points down: i = 0 is the
        // left end, i = 4 the top and i = 8 the right end.
        const float a = kPi * (1.0f + static_cast<float>(i) / 8.0f);
        f.canvas.FillCircle(f.At(0.3f * std::cos(a), -0.14f + 0.3f * std::sin(a)), 0.15f * f.r, l.hair);
      }
      break;
    default:
      break;
  }
}

void HairFront(const Frame& f, const Look& l) {
  // Drawn over the head but under the features of Face. Every style has a case and there is no
  // default, so a new style needs one here.
  switch (l.style) {
    case Hair::kShort:
      f.canvas.Fill(HairCap(f, -0.28f), l.hair);
      f.canvas.Fill(Lock(f, {-0.12f, -0.33f}, {0.22f, 0.1f}, 0.3f), l.hair);
      break;
    case Hair::kLong:
    case Hair::kBun:
    case Hair::kPonytail:
      f.canvas.Fill(HairCap(f, -0.3f), l.hair);
      // A parting: two sweeps meeting off centre.
      f.canvas.Fill(Lock(f, {-0.12f, -0.3f}, {0.22f, 0.11f}, 0.4f), l.hair);
      f.canvas.Fill(Lock(f, {0.13f, -0.31f}, {0.2f, 0.1f}, -0.35f), l.hair);
      break;
    case Hair::kSpiky: {
      // The outline runs left to right over seven base points with six tips between them, then
      // returns along a lower edge at -0.26. The sine lifts the middle: at i = 3 the base is at
      // -0.42 and the tip at -0.68.
      std::vector<glm::vec2> pts{f.At(-0.37f, -0.12f)};
      for (int i = 0; i <= 6; ++i) {
        const float t = static_cast<float>(i) / 6.0f;
        const float x = -0.36f + 0.72f * t;
        const float base = -0.3f - 0.12f * std::sin(kPi * t);
        pts.push_back(f.At(x, base));
        if (i < 6) pts.push_back(f.At(x + 0.06f, base - 0.2f - 0.06f * std::sin(kPi * t)));
      }
      pts.push_back(f.At(0.37f, -0.12f));
      pts.push_back(f.At(0.3f, -0.26f));
      pts.push_back(f.At(-0.3f, -0.26f));
      f.canvas.Fill(Shape::Polygon(pts), l.hair);
      break;
    }
    case Hair::kBeard: {
      f.canvas.Fill(HairCap(f, -0.26f), l.hair);
      // The slightly enlarged head is kept only below y = 0.05. The ellipse cut out next leaves
      // skin around the mouth that Face draws later.
      const Shape beard = HeadShape(f)
                              .Offset(0.02f * f.r)
                              .Intersect(Shape::Box({f.At(-1, 0.05f).x, f.At(0, 0.05f).y, 2 * f.r, f.r}));
      f.canvas.Fill(beard.Subtract(Shape::Ellipse(f.At(0, 0.12f), f.Size(0.13f, 0.07f))), l.hair);
      break;
    }
    case Hair::kCap: {
      const Color cap = Color::Hex(0x1565c0);
      // The box ends at y = -0.2 and cuts the ellipse off flat there; the brim drawn next covers
      // that edge.
      f.canvas.Fill(Shape::Ellipse(f.At(0, -0.24f), f.Size(0.37f, 0.26f))
                        .Intersect(Shape::Box({f.At(-1, -1).x, f.At(0, -1).y, 2 * f.r, 0.8f * f.r})),
                    cap);
      f.canvas.Fill(Shape::Ellipse(f.At(0.2f, -0.21f), f.Size(0.32f, 0.07f)), cap.Darker(0.25f));
      f.canvas.FillCircle(f.At(0, -0.48f), 0.04f * f.r, cap.Lighter(0.3f));
      break;
    }
    case Hair::kCurly:
      for (int i = 0; i < 7; ++i) {
        const float x = -0.3f + 0.1f * static_cast<float>(i);
        // The curls form an arch: the middle one sits at -0.38 and the outer two at -0.23.
        f.canvas.FillCircle(f.At(x, -0.38f + 0.05f * std::abs(static_cast<float>(i) - 3.0f)), 0.09f * f.r,
                            l.hair);
      }
      break;
    case Hair::kSidePart:
      f.canvas.Fill(HairCap(f, -0.28f), l.hair);
      // The second curve ends where the first began, so the swept fringe is a closed outline.
      f.canvas.Fill(Path(f.At(-0.36f, -0.2f))
                        .CubicTo(f.At(-0.3f, -0.5f), f.At(0.2f, -0.55f), f.At(0.38f, -0.3f))
                        .CubicTo(f.At(0.1f, -0.38f), f.At(-0.1f, -0.3f), f.At(-0.36f, -0.2f))
                        .ToShape(),
                    l.hair);
      break;
    case Hair::kBuzz:
      f.canvas.Fill(HairCap(f, -0.24f), l.hair.Faded(0.75f));
      break;
  }
}

void Face(const Frame& f, const Look& l) {
  const Color ink = Color::Hex(0x2b2020);
  for (const float side : {-1.0f, 1.0f}) {
    f.canvas.Fill(Shape::Ellipse(f.At(side * 0.13f, -0.06f), f.Size(0.04f, 0.052f)), ink);
    // The glint is shifted the same way in both eyes, not mirrored, so the light seems to come
    // from one side.
    f.canvas.FillCircle(f.At(side * 0.13f + 0.012f, -0.075f), 0.013f * f.r, Color::Hex(0xffffff, 220));
    f.canvas.Fill(
        Shape::Arc(f.At(side * 0.13f, -0.08f), 0.075f * f.r, 0.028f * f.r, -kPi * 0.78f, -kPi * 0.22f),
        l.hair.Darker(0.1f));
    // The cheeks lie at y = 0.06, where the beard already covers the face.
    if (l.style != Hair::kBeard) {
      f.canvas.FillSoft(Shape::Circle(f.At(side * 0.21f, 0.06f), 0.05f * f.r), 0.05f * f.r,
                        Color::Hex(0xff6f6f, 70));
    }
  }
  f.canvas.Fill(Shape::Arc(f.At(0, 0.04f), 0.12f * f.r, 0.032f * f.r, kPi * 0.22f, kPi * 0.78f), ink);
  if (l.glasses) {
    const Color frame = Color::Hex(0x263238);
    for (const float side : {-1.0f, 1.0f}) {
      // Each lens is 0.2 wide around 0.13, so the inner edges are at -0.03 and 0.03, where the
      // bridge below starts and ends.
      f.canvas.Stroke(
          Shape::RoundRect({f.At(side * 0.13f - 0.1f, -0.13f).x, f.At(0, -0.13f).y, 0.2f * f.r, 0.15f * f.r},
                           0.05f * f.r),
          0.028f * f.r, frame);
    }
    f.canvas.DrawLine(f.At(-0.03f, -0.07f), f.At(0.03f, -0.07f), 0.028f * f.r, frame);
  }
}

}  // namespace

int AvatarCount() {
  return static_cast<int>(kLooks.size());
}

Image Avatar(int index, int size) {
  assert(index >= 0 && index < AvatarCount() && size > 0);
  const Look& l = kLooks[static_cast<size_t>(index)];
  Image image(size, size);
  Canvas canvas(image);
  const float radius = static_cast<float>(size) * 0.5f;
  const glm::vec2 centre = canvas.Centre();
  canvas.FillCircle(centre, radius,
                    Paint::Radial(centre + glm::vec2(-0.3f, -0.4f) * radius, radius * 1.6f,
                                  l.background.Lighter(0.18f), l.background.Darker(0.1f)));
  // Needed because the shirt reaches y = 1.2 while the circle ends near 0.72. The background is
  // filled before this: clipping it by its own outline would apply the edge twice, turning a
  // coverage of 0.5 into 0.25.
  canvas.SetClip(Shape::Circle(centre, radius));
  // The figure is drawn larger than the circle and a little low, so head and shoulders fill the picture.
  const Frame f{canvas, centre + glm::vec2(0, 0.12f * radius), radius * 1.22f};
  HairBehind(f, l);
  // Shoulders with a neck and a collar opening in the skin colour.
  const Color skinShade = l.skin.Darker(0.14f);
  canvas.Fill(Shape::RoundRect({f.At(-0.12f, 0).x, f.At(0, 0.15f).y, 0.24f * f.r, 0.4f * f.r}, 0.08f * f.r),
              skinShade);
  canvas.Fill(Shape::Polygon({f.At(-0.14f, 0.38f), f.At(0.14f, 0.38f), f.At(0, 0.52f)}), skinShade);
  // The V cut from the shirt leaves the skin-coloured triangle visible as an open collar.
  canvas.Fill(Shape::Ellipse(f.At(0, 0.8f), f.Size(0.72f, 0.4f))
                  .Subtract(Shape::Polygon({f.At(-0.14f, 0.36f), f.At(0.14f, 0.36f), f.At(0, 0.52f)})),
              l.shirt);
  // The ears are centred on the sides of the head, which then covers their inner halves.
  for (const float side : {-1.0f, 1.0f}) canvas.FillCircle(f.At(side * 0.34f, -0.04f), 0.075f * f.r, l.skin);
  canvas.Fill(HeadShape(f), l.skin);
  HairFront(f, l);
  Face(f, l);
  // The clip shares the ring's outer edge and would thin it a second time. The ring is 4% of the
  // radius wide, but at least one pixel, which applies below a size of 50.
  canvas.ResetClip();
  canvas.FillRing(centre, radius - std::max(1.0f, radius * 0.04f), radius, Color::Hex(0xffffff, 200));
  return image;
}

}  // namespace art
