#pragma once
// The game-over confetti of the boards (carrom, cards): one look, placed and sized per board.

#include <glm/vec3.hpp>
#include <string_view>

#include "platform/engine.h"

namespace scenes {

struct ConfettiSpread {
  glm::vec3 position{0, 0, 0};  // the line the pieces fall from, in the board's world
  float width = 5;              // how wide that line is
  float lifetime = 3;           // seconds a piece falls
};

// An inactive object `name` that rains gold, red, white and blue pieces once shown.
engine::GameObject& CreateConfetti(engine::Device& device, std::string_view name,
                                   const ConfettiSpread& spread);

}  // namespace scenes
