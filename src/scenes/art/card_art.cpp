/*
 * Paints the card game's pictures and a trophy cup: each function creates an Image, wraps a Canvas
 * round it, draws from back to front and returns the image. Most lengths are shares of the width
 * or height, so a picture keeps its look at other sizes; outlines and small margins are fixed
 * pixel counts. CardFace puts the index in the top band, then chooses the body by rank, drawing
 * suits as font glyphs through DrawSuit. No state is kept between calls.
 */
#include "scenes/art/card_art.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "scenes/art/canvas.h"

namespace art {
namespace {

constexpr Color kRed = Color::Hex(0xcf1b1b);
constexpr Color kBlack = Color::Hex(0x15161c);
constexpr Color kPaper = Color::Hex(0xfcfbf7);
constexpr Color kEdge = Color::Hex(0x8d939e);

bool IsRed(CardSuit suit) {
  return suit == CardSuit::kHeart || suit == CardSuit::kDiamond;
}

Color Ink(CardSuit suit) {
  return IsRed(suit) ? kRed : kBlack;
}

std::string_view Glyph(CardSuit suit) {
  switch (suit) {
    case CardSuit::kSpade:
      return "\u2660";
    case CardSuit::kHeart:
      return "\u2665";
    case CardSuit::kClub:
      return "\u2663";
    case CardSuit::kDiamond:
      return "\u2666";
  }
  return "";
}

// Returns an owned string because the number texts are built on the spot. Among ranks 2 to 14 only
// 10 gives two characters, which CardFace tests to pick the condensed font.
std::string RankText(int rank) {
  switch (rank) {
    case 11:
      return "J";
    case 12:
      return "Q";
    case 13:
      return "K";
    case 14:
      return "A";
    default:
      return std::to_string(rank);
  }
}

// Pip places of the number cards on a 3-column grid (0 left, 1 middle, 2 right) and rows from 0 (top)
// to 1 (bottom), as on printed cards.
std::vector<std::pair<int, float>> Pips(int rank) {
  const std::pair<int, float> tl{0, 0.0f}, tr{2, 0.0f}, bl{0, 1.0f}, br{2, 1.0f}, ml{0, 0.5f}, mr{2, 0.5f};
  switch (rank) {
    case 2:
      return {{1, 0.0f}, {1, 1.0f}};
    case 3:
      return {{1, 0.0f}, {1, 0.5f}, {1, 1.0f}};
    case 4:
      return {tl, tr, bl, br};
    case 5:
      return {tl, tr, bl, br, {1, 0.5f}};
    case 6:
      return {tl, tr, ml, mr, bl, br};
    case 7:
      return {tl, tr, ml, mr, bl, br, {1, 0.25f}};
    case 8:
      return {tl, tr, ml, mr, bl, br, {1, 0.25f}, {1, 0.75f}};
    case 9:
      return {tl, tr, {0, 1.0f / 3}, {2, 1.0f / 3}, {0, 2.0f / 3}, {2, 2.0f / 3}, bl, br, {1, 0.5f}};
    case 10:
      // The side rows are a third of the height apart, so 1/6 and 5/6 put the middle pips halfway
      // between the outer pairs of rows.
      return {tl, tr, {0, 1.0f / 3}, {2, 1.0f / 3}, {0, 2.0f / 3}, {2, 2.0f / 3},
              bl, br, {1, 1.0f / 6}, {1, 5.0f / 6}};
    default:
      return {};
  }
}

// `at` is the glyph's centre and `size` the font's em size. If the font is missing, the suit is
// silently left out.
void DrawSuit(Canvas& canvas, FontLibrary& fonts, CardSuit suit, glm::vec2 at, int size) {
  canvas.DrawText(fonts, Glyph(suit), at,
                  {.face = FontFace::kSansBold,
                   .size = size,
                   .paint = Ink(suit),
                   .horizontal = Align::kCentre,
                   .vertical = Align::kCentre});
}

}  // namespace

Image CardFace(FontLibrary& fonts, CardSuit suit, int rank, int width) {
  const int height = static_cast<int>(std::lround(static_cast<float>(width) / CARD_ASPECT));
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  Image image(width, height);
  Canvas canvas(image);
  // The outline is 2.5 pixels wide and centred on this edge, so it reaches 1.25 pixels outwards;
  // the 1.5 inset keeps it inside the image.
  const Rect card{1.5f, 1.5f, w - 3, h - 3};
  const float corner = w * 0.08f;
  canvas.FillRoundRect(card, corner, kPaper);
  canvas.StrokeRoundRect(card, corner, 2.5f, kEdge);

  // The index: rank and suit side by side inside the band left visible in a column, and the suit again
  // in the top right corner.
  const float band = h * CARD_INDEX_BAND;
  const int indexSize = static_cast<int>(band * 0.86f);
  const glm::vec2 rankAt{w * 0.07f, band * 0.52f};
  const std::string rankText = RankText(rank);
  const auto drawn =
      canvas.DrawText(fonts, rankText, rankAt,
                      {.face = rankText.size() > 1 ? FontFace::kCondensedBold : FontFace::kSansBold,
                       .size = indexSize,
                       .paint = Ink(suit),
                       .horizontal = Align::kStart,
                       .vertical = Align::kCentre});
  // The suit follows the measured end of the rank, so a wide "10" pushes it to the right. It is
  // placed by its centre, hence the extra share of its size beyond the gap. When no rank was drawn
  // it takes a fixed place, x = 126 on a card 300 wide.
  const float suitX = drawn ? drawn->Right() + w * 0.03f + indexSize * 0.36f : w * 0.42f;
  DrawSuit(canvas, fonts, suit, {suitX, band * 0.54f}, static_cast<int>(indexSize * 0.92f));
  DrawSuit(canvas, fonts, suit, {w * 0.86f, band * 0.54f}, static_cast<int>(indexSize * 0.7f));

  // Below the band: the pips, the ace's big suit or the court card's letter.
  const Rect body{w * 0.14f, band + h * 0.06f, w * 0.72f, h - band - h * 0.13f};
  // The ace must be tested first, since 14 also passes the court card test below.
  if (rank == 14) {
    DrawSuit(canvas, fonts, suit, body.Centre(), static_cast<int>(body.w * 0.95f));
  } else if (rank >= 11) {
    const Rect frame = body.Inflated(-w * 0.02f);
    canvas.FillRoundRect(frame, w * 0.05f, Ink(suit).Lighter(0.86f));
    canvas.StrokeRoundRect(frame, w * 0.05f, 3.0f, Ink(suit));
    canvas.DrawText(
        fonts, RankText(rank), frame.Centre() + glm::vec2(0, h * 0.02f),
        {.face = FontFace::kSansBold, .size = static_cast<int>(frame.h * 0.62f), .paint = Ink(suit)});
    const int corner_size = static_cast<int>(w * 0.16f);
    DrawSuit(canvas, fonts, suit, {frame.x + w * 0.1f, frame.y + w * 0.11f}, corner_size);
    DrawSuit(canvas, fonts, suit, {frame.Right() - w * 0.1f, frame.Bottom() - w * 0.11f}, corner_size);
  } else {
    // Ranks 2 and 3 use only the middle column, which leaves room for larger pips.
    const int pipSize = static_cast<int>(w * (rank <= 3 ? 0.3f : 0.24f));
    const float columns[3] = {body.x + body.w * 0.2f, body.Centre().x, body.Right() - body.w * 0.2f};
    // Rows place pip centres, so both ends move in by nearly half a pip to keep the glyphs within
    // the body. On a 300 by 400 card a 72 pixel pip gives top 143.9 and bottom 339.6, and row 0.5
    // lands at 241.75.
    const float top = body.y + pipSize * 0.45f;
    const float bottom = body.Bottom() - pipSize * 0.45f;
    for (const auto& [column, row] : Pips(rank))
      DrawSuit(canvas, fonts, suit, {columns[column], top + (bottom - top) * row}, pipSize);
  }
  return image;
}

Image CardBack(int width) {
  const int height = static_cast<int>(std::lround(static_cast<float>(width) / CARD_ASPECT));
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  Image image(width, height);
  Canvas canvas(image);
  const Rect card{1.5f, 1.5f, w - 3, h - 3};
  const float corner = w * 0.08f;
  canvas.FillRoundRect(card, corner, kPaper);
  canvas.StrokeRoundRect(card, corner, 2.5f, kEdge);
  const Rect inner = card.Inflated(-w * 0.07f);
  const Shape panel = Shape::RoundRect(inner, corner * 0.6f);
  canvas.Fill(panel,
              Paint::Linear({0, inner.y}, {0, inner.Bottom()}, Color::Hex(0x2a52b0), Color::Hex(0x16306e)));
  canvas.SetClip(panel);
  const float step = w * 0.12f;
  // Each pass draws two 45 degree lines from one point, leaning right and left, which together
  // make the lattice. The range runs a full height past both sides so that slanted lines also
  // reach the lower corners; the clip trims the rest.
  for (float d = -h; d < w + h; d += step) {
    canvas.DrawLine({d, inner.y}, {d + h, inner.y + h}, 1.6f, Color::Hex(0x8fb0ff, 120));
    canvas.DrawLine({d, inner.y}, {d - h, inner.y + h}, 1.6f, Color::Hex(0x8fb0ff, 120));
  }
  // The clip has to go before the border is drawn: the stroke is centred on the panel's edge and
  // would lose its outer half.
  canvas.ResetClip();
  canvas.StrokeRoundRect(inner, corner * 0.6f, 2.0f, Color::Hex(0xdfe8ff));
  const glm::vec2 c = inner.Centre();
  canvas.FillPolygon(
      {{c.x, c.y - w * 0.2f}, {c.x + w * 0.14f, c.y}, {c.x, c.y + w * 0.2f}, {c.x - w * 0.14f, c.y}},
      Color::Hex(0xf2c744));
  canvas.StrokePolygon(
      {{c.x, c.y - w * 0.2f}, {c.x + w * 0.14f, c.y}, {c.x, c.y + w * 0.2f}, {c.x - w * 0.14f, c.y}}, 2.0f,
      Color::Hex(0x7a5a10));
  return image;
}

Image CardTable(int width, int height) {
  Image image(width, height);
  Canvas canvas(image);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  canvas.FillRect(canvas.Bounds(), Paint::Radial({w * 0.5f, h * 0.45f}, h * 0.75f, Color::Hex(0x2b8a4c),
                                                 Color::Hex(0x0f4424)));
  // Grain changes pixels that are already there, so it must follow the fill.
  canvas.Grain(Shape::Box(canvas.Bounds()), w * 0.01f, 0.07f, 61);
  return image;
}

Image TrickFrame(int width, int height) {
  Image image(width, height);
  Canvas canvas(image);
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  const Rect frame{3, 3, w - 6, h - 6};
  canvas.FillRoundRect(frame, h * 0.12f, Color::Hex(0x0b3a1d, 110));
  canvas.StrokeRoundRect(frame, h * 0.12f, 3.0f, Color::Hex(0xd8f0c0, 150));
  return image;
}

}  // namespace art

namespace art {

Image Trophy(int size) {
  Image image(size, size);
  Canvas canvas(image);
  const auto s = static_cast<float>(size);
  const Color gold = Color::Hex(0xf5c542), dark = Color::Hex(0x9a6b12);
  // The gradient is fixed to the image, not to a shape, so the bright band lines up on cup, stem
  // and base, at 0.2 + 0.35 * 0.6 = 0.41 of the width.
  const Paint metal =
      Paint::Linear({s * 0.2f, 0}, {s * 0.8f, 0}, {{0.0f, dark}, {0.35f, gold}, {1.0f, dark}});
  // The handles come first because the cup must cover their inner parts: the left ring reaches
  // 0.38, the cup starts at 0.26.
  canvas.FillRing({s * 0.24f, s * 0.36f}, s * 0.08f, s * 0.14f, dark);
  canvas.FillRing({s * 0.76f, s * 0.36f}, s * 0.08f, s * 0.14f, dark);
  // The box gives straight walls and the ellipse a round bottom at 0.58. The ellipse would also
  // rise to 0.10, so the intersection cuts it off at the rim, 0.14.
  const Shape cup = Shape::Box({s * 0.26f, s * 0.14f, s * 0.48f, s * 0.2f})
                        .Union(Shape::Ellipse({s * 0.5f, s * 0.34f}, {s * 0.24f, s * 0.24f}))
                        .Intersect(Shape::Box({0, s * 0.14f, s, s * 0.5f}));
  canvas.Fill(cup, metal);
  canvas.FillRect({s * 0.45f, s * 0.56f, s * 0.1f, s * 0.16f}, metal);
  canvas.FillRoundRect({s * 0.3f, s * 0.72f, s * 0.4f, s * 0.12f}, s * 0.03f, metal);
  canvas.FillRect({s * 0.26f, s * 0.13f, s * 0.48f, s * 0.04f}, gold.Lighter(0.3f));
  canvas.FillCircle({s * 0.5f, s * 0.36f}, s * 0.07f, gold.Lighter(0.45f));
  return image;
}

}  // namespace art
