// Where a piece put back on a board lands when its spot may be taken.
#include "core/free_spot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace core {
namespace {

constexpr Area kBoard{{5.0f, 5.0f}};
constexpr float kR = 0.5f;

float Distance(glm::vec2 a, glm::vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(FreeSpot, ThePieceLandsApartFromEveryOtherAndAsNearTheSpotAsTheyAllow) {
  struct Case {
    const char* name;
    std::vector<Disc> others;
    float distance;  // from the wanted spot (the origin) to where the piece lands
  };
  const float touching = 2 * kR + 0.01f;
  const Case cases[] = {
      {"a free spot is kept", {{{3.0f, 0.0f}, kR}}, 0.0f},
      {"a piece touching the spot from outside leaves it free", {{{touching, 0.0f}, kR}}, 0.0f},
      {"a piece on the spot: just beside it", {{{0.0f, 0.0f}, kR}}, touching},
      {"a piece off centre: pushed straight away from it", {{{0.3f, 0.0f}, kR}}, touching - 0.3f},
      // Two pieces side by side over the spot: the way out is between them or past their ends; the
      // nearest is where the two keep-out circles cross.
      {"two pieces over the spot",
       {{{-0.4f, 0.0f}, kR}, {{0.4f, 0.0f}, kR}},
       std::sqrt(touching * touching - 0.4f * 0.4f)},
      // A ring of six round the spot, each touching it: the gap in the middle is too small, so the piece
      // goes outside the ring.
      {"a ring of pieces round the spot", {}, -1.0f},
  };
  for (const Case& c : cases) {
    std::vector<Disc> others = c.others;
    if (c.distance < 0) {
      for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * 3.14159265f / 3.0f;
        others.push_back({{std::cos(a) * 0.8f, std::sin(a) * 0.8f}, kR});
      }
    }
    const std::optional<glm::vec2> spot = NearestFreeSpot({0.0f, 0.0f}, kR, others, kBoard);
    ASSERT_TRUE(spot.has_value()) << c.name;
    for (const Disc& other : others) {
      EXPECT_GE(Distance(*spot, other.centre), other.radius + kR) << c.name << ": overlaps a piece";
    }
    if (c.distance >= 0) {
      EXPECT_NEAR(Distance(*spot, {0.0f, 0.0f}), c.distance, 0.01f) << c.name;
    } else {
      EXPECT_LT(Distance(*spot, {0.0f, 0.0f}), 0.8f + 2 * kR + 0.02f) << c.name << ": just outside the ring";
    }
  }
}

TEST(FreeSpot, TheSpotStaysOnTheBoardAndAFullBoardGivesNone) {
  // A piece over the spot near the board's edge: straight out would leave the board, so it goes along.
  const Area narrow{{0.6f, 5.0f}};
  const std::vector<Disc> onTheSpot = {{{0.0f, 0.0f}, kR}};
  const std::optional<glm::vec2> spot = NearestFreeSpot({0.0f, 0.0f}, kR, onTheSpot, narrow);
  ASSERT_TRUE(spot.has_value());
  EXPECT_LE(std::abs(spot->x), 0.6f);
  EXPECT_GE(Distance(*spot, {0.0f, 0.0f}), 2 * kR);

  // Pieces everywhere a centre could go.
  const Area tiny{{0.2f, 0.2f}};
  EXPECT_FALSE(NearestFreeSpot({0.0f, 0.0f}, kR, onTheSpot, tiny).has_value());
}

}  // namespace
}  // namespace core
