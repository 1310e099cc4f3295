#pragma once
// The colour of a carrom piece, carried by every puck on the board. The striker carries none; a pocket
// reports it with STRIKER_COLOR.

#include <cstdint>

#include "platform/engine.h"

namespace carrom {

class PuckColor : public engine::Component {
 public:
  enum class Color : int32_t {
    BLACK = 0,
    WHITE = 1,
    RED = 2,            // the queen
    STRIKER_COLOR = 3,  // only in pocket reports of the striker
  };

  Color suit = Color::WHITE;
};

}  // namespace carrom
