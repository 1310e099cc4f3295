#pragma once
// The pitch's shape as the match's rules and its scripted players need it: where the boards stand and how
// big the discs and the ball are. World units: x across the pitch, z along it, y up; the surface is y = 0.
// The scene data builds the pitch from these same numbers (and adds its physical tuning), so a rule about
// "off the pitch" and the boards a body bounces off can never disagree.

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/vec2.hpp>
#include <limits>

namespace match::pitch {

// The rectangle inside the boards, in which the ball counts as on the pitch (bounds inclusive).
inline constexpr float kHalfWidth = 5.0f;
inline constexpr float kHalfLength = 7.5f;

// Each corner of that rectangle is rounded off by short straight boards set along a quarter circle of
// this radius, which meets the side and the end board where it leaves them. In a square corner a ball
// can be pressed where every push a disc can give it goes into both boards, and no disc can ever move it
// again; along the rounded corner every board meets the next at a wide angle, and a push always has a way
// round the corner or along a board.
inline constexpr float kCornerRadius = 1.5f;
inline constexpr int kCornerBoards = 4;

// The goal mouth between the posts, centred on each goal line, and the net's depth behind it. The posts
// stand at x = +-kGoalHalfWidth on the goal lines.
inline constexpr float kGoalHalfWidth = 1.5f;
inline constexpr float kGoalDepth = 1.0f;
inline constexpr float kPostRadius = 0.1f;

inline constexpr float kDiscRadius = 0.4f;
inline constexpr float kBallRadius = 0.25f;

// The corner of the quarter of the pitch towards +x and +z (the others mirror it): the points where its
// boards meet, from the side board (x = halfWidth) round to the end board (z = halfLength), all on the
// quarter circle.
inline std::array<glm::vec2, kCornerBoards + 1> CornerOutline(float halfWidth = kHalfWidth,
                                                              float halfLength = kHalfLength,
                                                              float radius = kCornerRadius) {
  std::array<glm::vec2, kCornerBoards + 1> points{};
  const glm::vec2 centre(halfWidth - radius, halfLength - radius);
  for (int k = 0; k <= kCornerBoards; ++k) {
    const float angle = 1.57079633f * static_cast<float>(k) / kCornerBoards;
    points[static_cast<std::size_t>(k)] = centre + radius * glm::vec2(std::cos(angle), std::sin(angle));
  }
  return points;
}

// How far the point (x, z) lies inside the corner boards of its quarter of the pitch, measured square to
// the nearest of them (negative: behind one). Away from the corners a side or an end board is nearer.
inline float InsideCornerBoards(float x, float z, float halfWidth = kHalfWidth,
                                float halfLength = kHalfLength, float radius = kCornerRadius) {
  const glm::vec2 p(std::abs(x), std::abs(z));
  const auto outline = CornerOutline(halfWidth, halfLength, radius);
  float inside = std::numeric_limits<float>::max();
  for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
    const glm::vec2 along = outline[k + 1] - outline[k];
    // The board's normal towards the pitch's centre.
    const glm::vec2 inwards = glm::vec2(-along.y, along.x) / std::hypot(along.x, along.y);
    inside = std::min(inside, (p.x - outline[k].x) * inwards.x + (p.y - outline[k].y) * inwards.y);
  }
  return inside;
}

}  // namespace match::pitch
