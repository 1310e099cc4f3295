#pragma once

#include "scenes/art/image.h"

namespace art {

// Markings of the pitch in world units. The defaults fit the game's pitch (x from -5 to 5 across,
// z from -7.5 to 7.5 along, goals at both short ends) with a football pitch's proportions.
struct PitchLayout {
  float halfWidth = 5.0f;   // touchlines at x = -halfWidth and x = +halfWidth
  float halfLength = 7.5f;  // goal lines at z = -halfLength and z = +halfLength
  float margin = 0.5f;      // grass beyond the lines that the texture also covers, on every side
  float lineWidth = 0.09f;
  float centreCircleRadius = 1.45f;
  float spotRadius = 0.11f;
  float penaltyAreaWidth = 6.0f;
  float penaltyAreaDepth = 2.3f;
  float goalAreaWidth = 3.0f;
  float goalAreaDepth = 0.85f;
  float penaltySpotDistance = 1.65f;  // from the goal line
  float cornerArcRadius = 0.35f;
  int mowingBands = 14;  // between the goal lines
};

// The grass texture of the whole pitch with its mowing bands and white lines. Columns run along x
// (column 0 at x = -(halfWidth + margin)), rows along z (row 0 at z = +(halfLength + margin)), so the
// image shows the pitch from above with the +z goal at the top. A size in the pitch's proportions
// (for the defaults 11 : 16) keeps circles round.
Image PitchTexture(int width, int height, const PitchLayout& layout = {});

// A tileable goal net: white cords on a transparent ground, `cellsAcross` meshes over the width.
Image GoalNetTexture(int width, int height, int cellsAcross);

// A goal seen from above, mouth at the bottom edge of the image: the white frame (crossbar over the mouth,
// posts, back bar), the net over a shadowed floor.
Image GoalTopTexture(int width, int height);

}  // namespace art
