#pragma once

#include "scenes/art/image.h"

namespace art {

// Built-in player pictures: a flat face and shoulders on a coloured circle, on a transparent square of
// `size` pixels. The profile's avatar index selects one; `index` must be below AvatarCount().
int AvatarCount();
Image Avatar(int index, int size);

}  // namespace art
