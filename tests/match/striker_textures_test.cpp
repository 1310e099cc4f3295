// The striker design rule and the turn of the first player's designs, on textures small enough to name
// every pixel.
#include "match/striker_textures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace match {
namespace {

// A w x h texture whose every pixel is distinct: red = x, green = y.
std::shared_ptr<engine::Texture> Numbered(int w, int h) {
  auto texture = std::make_shared<engine::Texture>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The fixed 7 and 255 leave red and green to tell pixels apart. Both are cast to eight bits,
      // so distinctness holds up to 256 pixels a side; the textures here have at most 6.
      texture->SetPixel32(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    }
  }
  return texture;
}

TEST(StrikerTextures, AQuarterTurnMovesPixelXYToYAndWidthLessOneLessX) {
  const auto source = Numbered(5, 3);
  const auto turned = QuarterTurn(*source);
  // The two sizes are asserted before the loop, since it reads the result with swapped
  // coordinates. On the 5 x 3 source, pixel (0, 0) lands at (0, 4) and pixel (4, 2) at (2, 0).
  ASSERT_EQ(turned->width(), 3);
  ASSERT_EQ(turned->height(), 5);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(turned->GetPixel32(y, 5 - 1 - x), source->GetPixel32(x, y)) << x << "," << y;
  }
}

TEST(StrikerTextures, TwoQuarterTurnsTurnTheDesignHalfway) {
  const auto source = Numbered(4, 6);
  const auto turned = HalfTurn(*source);
  ASSERT_EQ(turned->width(), 4);
  ASSERT_EQ(turned->height(), 6);
  for (int y = 0; y < 6; ++y) {
    // Both coordinates are mirrored: (0, 0) of the result holds (3, 5) of the source. A flip along
    // one axis alone would fail here.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(turned->GetPixel32(x, y), source->GetPixel32(4 - 1 - x, 6 - 1 - y));
  }
  EXPECT_EQ(source->GetPixel32(0, 0), (engine::Color32{0, 0, 7, 255})) << "the source is left as it was";
}

TEST(StrikerTextures, TheOpponentNeverLooksLikeTheLocalSide) {
  struct Case {
    int opponent, local, shown;
  };
  // Different designs pass unchanged. A clash falls back to design 0, as with 6 against 6, unless
  // 0 is the clashing design, which gives 1.
  for (const Case& c :
       {Case{0, 0, 1}, Case{1, 1, 0}, Case{6, 6, 0}, Case{3, 5, 3}, Case{0, 4, 0}, Case{1, 0, 1}}) {
    EXPECT_EQ(OpponentDesignIndex(c.opponent, c.local), c.shown) << c.opponent << " against " << c.local;
  }
}

TEST(StrikerTextures, AnIndexOutsideTheCatalogueShowsTheDefault) {
  struct Case {
    int index;
    std::size_t count;
    int shown;
  };
  // The last valid index of ten is 9, so 10 already falls back. An empty catalogue also gives 0,
  // so a result of 0 does not prove that there is a design to show.
  for (const Case& c : {Case{9, 10, 9}, Case{10, 10, 0}, Case{-1, 10, 0},
                        Case{std::numeric_limits<int>::max(), 10, 0}, Case{0, 0, 0}}) {
    EXPECT_EQ(DesignIndexOrDefault(c.index, c.count), c.shown) << c.index << " of " << c.count;
  }
}

}  // namespace
}  // namespace match
