#pragma once
// The tutorial's hints: a hand that shows the gesture, a speech bubble that says "slide this way", and a
// pull-down arrow. Pictures only, so they read the same in every language.

#include "scenes/art/image.h"

namespace art {

// A white pointing hand with a dark outline, the fingertip at the top centre of a transparent square of
// `size` pixels (where the picture touches what it points at).
Image HandHint(int size);
// A rounded bubble with a tail at the bottom left and a double arrow pointing right, `width` x `height`.
Image SlideBubble(int width, int height);
// A column of chevrons fading in towards a bold arrow head at the bottom, `width` x `height`.
Image PullDownHint(int width, int height);

}  // namespace art
