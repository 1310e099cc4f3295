#pragma once

#include "scenes/art/image.h"

namespace art {

// The game's icon for desktops and packages: a disc and the ball on a corner of pitch, on a transparent
// square of `size` pixels. Drawn from the same pieces as the match, so it changes with them.
Image AppIcon(int size);

}  // namespace art
