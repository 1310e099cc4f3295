#pragma once

#include "scenes/art/image.h"

namespace art {

// Currency icons on a transparent square of `size` pixels.
Image CoinIcon(int size);
Image GemIcon(int size);

}  // namespace art
