/*
 * Draws the coin and gem currency icons from layered shapes on a transparent Image. Each function
 * sets a centre and a helper that turns fractions of the icon's size into pixels, then paints from
 * the back layer to the front, so the proportions hold at any size. Only thin lines have a minimum
 * width in pixels, which keeps them visible on small icons.
 */
#include "scenes/art/icon_art.h"

#include <cassert>
#include <numbers>

#include "scenes/art/canvas.h"

namespace art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

Image CoinIcon(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float r = static_cast<float>(size) * 0.5f;
  // Raised to make room for the lower disc: the face's top and that disc's bottom both end at 0.96
  // r from the image's centre.
  const glm::vec2 c = canvas.Centre() - glm::vec2(0, r * 0.04f);
  auto at = [&](float x, float y) { return c + glm::vec2(x, y) * r; };
  const float face = r * 0.92f;
  // The coin's thickness shows as a darker disc just below it.
  canvas.FillCircle(c + glm::vec2(0, r * 0.08f), face, Color::Hex(0xc27a06));
  canvas.FillCircle(
      c, face, Paint::Linear(at(-0.6f, -0.8f), at(0.6f, 0.8f), Color::Hex(0xffd54a), Color::Hex(0xf0a20f)));
  // This gradient runs from dark to light, against the face's light to dark, so the middle looks
  // sunken.
  canvas.FillCircle(
      c, face * 0.76f,
      Paint::Linear(at(-0.5f, -0.6f), at(0.5f, 0.6f), Color::Hex(0xf4a90f), Color::Hex(0xffcf3a)));
  canvas.FillRing(c, face * 0.76f, face * 0.8f, Color::Hex(0xd98b06, 180));
  const Shape star = Shape::Star(c, face * 0.46f, face * 0.2f, 5, -kPi / 2);
  // Drawn before the star and slightly lower, so just a sliver shows beneath it as a shadow.
  canvas.Fill(star.Translated({0, r * 0.04f}), Color::Hex(0xc27a06, 200));
  canvas.Fill(star, Paint::Linear(at(0, -0.45f), at(0, 0.45f), Color::Hex(0xfff3b0), Color::Hex(0xffd23f)));
  // A diagonal glint across the face.
  canvas.SetClip(Shape::Circle(c, face));
  // The bar is 4 r long and overshoots the coin even when rotated; the clip trims it to the face.
  canvas.Fill(Shape::Box({c.x - r * 0.25f, c.y - 2 * r, r * 0.18f, 4 * r}).Rotated(c, kPi / 5),
              Color::Hex(0xffffff, 70));
  // The clip would otherwise stay in force for the rim below.
  canvas.ResetClip();
  canvas.FillRing(c, face - std::max(1.0f, r * 0.04f), face, Color::Hex(0xa86404, 130));
  return image;
}

Image GemIcon(int size) {
  assert(size > 0);
  Image image(size, size);
  Canvas canvas(image);
  const float s = static_cast<float>(size);
  const glm::vec2 c = canvas.Centre() + glm::vec2(0, s * 0.02f);
  auto at = [&](float x, float y) { return c + glm::vec2(x, y) * s; };
  const glm::vec2 t0 = at(-0.25f, -0.33f), t1 = at(0.25f, -0.33f);
  const glm::vec2 g0 = at(-0.46f, -0.1f), g1 = at(0.46f, -0.1f);
  const glm::vec2 m0 = at(-0.15f, -0.1f), m1 = at(0.15f, -0.1f);
  const glm::vec2 tip = at(0, 0.44f);
  // The corners in order around the gem. The six facets below share these points and m0 and m1, so
  // they tile the outline without gaps; move a corner through its variable to keep it that way.
  const std::vector<glm::vec2> outline{t0, t1, g1, tip, g0};
  canvas.FillSoft(Shape::Polygon(outline).Translated({0, s * 0.03f}), s * 0.04f, Color::Hex(0x06305c, 90));
  // Facets from the table down to the tip, lit from the top left.
  canvas.FillPolygon({g0, t0, m0}, Color::Hex(0x7fdcff));
  canvas.FillPolygon({t0, t1, m1, m0}, Color::Hex(0xc4f3ff));
  canvas.FillPolygon({t1, g1, m1}, Color::Hex(0x45b9f2));
  canvas.FillPolygon({g0, m0, tip}, Color::Hex(0x2e9be6));
  canvas.FillPolygon({m0, m1, tip}, Color::Hex(0x5ec4f7));
  canvas.FillPolygon({m1, g1, tip}, Color::Hex(0x1a75c9));
  const Color edge = Color::Hex(0xffffff, 110);
  const float w = std::max(1.0f, s * 0.012f);
  // Inner edges only. The line from g0 to g1 passes through m0 and m1, so it covers three facet
  // edges at once; the outline stroke follows and covers the lines' ends.
  for (auto [a, b] :
       {std::pair{g0, g1}, std::pair{t0, m0}, std::pair{t1, m1}, std::pair{m0, tip}, std::pair{m1, tip}}) {
    canvas.DrawLine(a, b, w, edge);
  }
  canvas.StrokePolygon(outline, std::max(1.2f, s * 0.025f), Color::Hex(0x0b4f94));
  // Sparkle.
  const glm::vec2 spark = at(0.27f, -0.34f);
  canvas.Fill(Shape::Star(spark, s * 0.1f, s * 0.022f, 4, 0), Color::Hex(0xffffff, 235));
  return image;
}

}  // namespace art
