#pragma once
// Pictures of the online match's screen: the turn clock's ring and the searching spinner. White where
// the screen tints them.

#include "scenes/art/image.h"

namespace art {

// A ring filling the square, for a radial turn clock around an avatar.
Image ClockRing(int size);
// Eight dots round a circle, fading one after another; turned by the searching animation.
Image Spinner(int size);

}  // namespace art
