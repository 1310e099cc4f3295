#pragma once

#include <string_view>

#include "scenes/art/image.h"

namespace art {

// The striker designs in catalogue order: the round top of a player disc (and the carrom striker), a disc
// filling a transparent square of `size` pixels. Design 0 is the default blue and design 1 a red of the same
// cut, because two sides that chose the same design are told apart by showing 0 and 1.
int StrikerDesignCount();
// `index` must be below StrikerDesignCount().
Image StrikerDesign(int index, int size);
std::string_view StrikerDesignName(int index);

}  // namespace art
