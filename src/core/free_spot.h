#pragma once
// Where to put a round piece back on a board when the point it belongs on (a centre spot) may be taken:
// the rules of both boards put pieces back by hand, and a piece set down inside another stays inside it
// (the physics cannot part two bodies that start stacked on one point, and a player sees one piece where
// there are two). Plain geometry in the board's plane, so the soccer pitch (x, z) and the carrom board
// (x, y) share it.

#include <glm/vec2.hpp>
#include <optional>
#include <span>

namespace core {

// A round piece that lies on the board: its centre and radius in the board's plane.
struct Disc {
  glm::vec2 centre;
  float radius;
};

// The rectangle a piece's centre may lie in, centred on the origin.
struct Area {
  glm::vec2 halfExtents;
};

// The point nearest `wanted` at which a piece of `radius` overlaps none of `others` (it may touch them,
// with `gap` to spare) and whose centre lies in `area`. `wanted` itself when it is free. Nothing when
// `others` leave no room in the area at all (a full board); the caller then keeps its old rule.
std::optional<glm::vec2> NearestFreeSpot(glm::vec2 wanted, float radius, std::span<const Disc> others,
                                         const Area& area, float gap = 0.01f);

}  // namespace core
