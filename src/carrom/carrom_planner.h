#pragma once
// Shot choice for a scripted carrom side: where to slide the striker on its baseline and how to pull it.
// It looks for a puck it may pocket (its own colour, or the queen when that is what the rules ask for)
// with a clear line from the striker to the contact point and from the puck to a pocket, and prefers thin
// cuts and short runs. Without such a shot it hits the nearest wanted puck hard, which breaks up a board
// that offers nothing.

#include <glm/vec2.hpp>
#include <optional>
#include <vector>

#include "carrom/puck_color.h"

namespace carrom {

struct BoardPiece {
  glm::vec2 position{0.0f};
  PuckColor::Color color = PuckColor::Color::WHITE;
};

struct CarromBoardView {
  std::vector<BoardPiece> pieces;  // the pucks in play
  std::vector<glm::vec2> pockets;
  float baselineY = 0;  // the striker's y
  float minX = 0;       // the striker's x range on its baseline
  float maxX = 0;
  float strikerRadius = 0.13f;
  float puckRadius = 0.1f;
  float shootingPower = 1;  // velocity per unit of pull
  float pullClamp = 1.5f;
  float minimumPull = 0.4f;
  float drag = 0;  // the bodies' linear drag, to judge the speed a shot needs
  PuckColor::Color own = PuckColor::Color::WHITE;
  bool queenPending = false;  // this side pocketed the queen and must cover it now
};

struct CarromShot {
  float strikerX = 0;
  glm::vec2 pull{0.0f};  // from the striker to the pointer's release point: the shot goes the other way
  int target = -1;       // index into pieces, -1 for none
  int pocket = -1;
  bool direct = false;  // a planned pot, not the fallback
};

// The shot this side should play on `board`.
CarromShot PlanCarromShot(const CarromBoardView& board);
// A shot from `strikerX` that sends the striker at `speed` along `direction` (need not be unit).
CarromShot ShotTowards(const CarromBoardView& board, float strikerX, glm::vec2 direction, float speed);

}  // namespace carrom
