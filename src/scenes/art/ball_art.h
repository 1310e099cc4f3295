#pragma once

#include "scenes/art/image.h"

namespace art {

// The classic ball of black pentagons and white hexagons seen from above, lit from the top left, on a
// transparent square of `size` pixels (the ball touches the edges).
Image BallTexture(int size);

// The soft dark blob laid on the grass under the ball.
Image BallShadowTexture(int size);

}  // namespace art
