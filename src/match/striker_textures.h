#pragma once
// Which striker design a disc shows, and the turned copy the first player's device paints.

#include <cstddef>
#include <memory>

#include "platform/render.h"

namespace match {

// The design index for a disc of the other side: the opponent's own choice, unless both players chose the
// same design, in which case the opponent's discs show design 1 when the local design is 0 and design 0
// otherwise, so the two sides never look alike.
int OpponentDesignIndex(int opponentIndex, int localIndex);

// `index` when it names an entry of a list of `count` designs, otherwise 0 (the default design). A
// negative index (a corrupt profile or a peer's bad property) falls back the same way.
int DesignIndexOrDefault(int index, std::size_t count);

// A new texture of `source` turned by a quarter: pixel (x, y) of the w x h source becomes pixel
// (y, w - 1 - x) of an h x w image (coordinates with the origin at the bottom-left).
std::shared_ptr<engine::Texture> QuarterTurn(const engine::Texture& source);
// Two quarter turns: the design turned by 180 degrees.
std::shared_ptr<engine::Texture> HalfTurn(const engine::Texture& source);

}  // namespace match
