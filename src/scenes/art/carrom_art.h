#pragma once
// The carrom board and its pieces, drawn in code.

#include "scenes/art/image.h"

namespace art {

// The proportions of a board in world units, which the scene's physics uses as well. The board's centre
// is the origin; the playing surface runs to ±innerHalf, the frame to ±outerHalf.
struct CarromBoardGeometry {
  float innerHalf = 2.3f;
  float outerHalf = 2.62f;
  float pocketInset = 0.17f;  // pocket centre from each cushion, along both axes
  float pocketRadius = 0.16f;
  float baselineY = 1.741f;
  float baselineHalfLength = 1.45f;
  float strikerRadius = 0.13f;
  float centreCircle = 0.55f;
};

// The whole board seen from above (frame, cushions, playing surface, pockets with their centre marks,
// both baselines, the centre circle and the corner arrows), `size` pixels square.
Image CarromBoard(const CarromBoardGeometry& board, int size);

enum class CarromPiece { kWhite, kBlack, kQueen };
// A round carrom puck filling a transparent square of `size` pixels.
Image CarromPuck(CarromPiece piece, int size);
// The strip the baseline slider runs on, `width` x `height` pixels.
Image SliderStrip(int width, int height);
// An arrow pointing right (+x), its tail at the image's centre, for the aim.
Image AimArrow(int width, int height);

}  // namespace art
