#pragma once

#include "scenes/art/sound.h"

namespace art {

// A cheerful loop of eight bars for the menu, about 17 seconds; its end runs seamlessly into its start.
Sound MakeMenuMusic();

}  // namespace art
