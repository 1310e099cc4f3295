#pragma once
// Which catalogue entry a row of the striker store shows: carried by the row's button, so the rows of
// the scene may come in any order.

#include <cstdint>

#include "platform/engine.h"

namespace menu {

class ButtonTag : public engine::Component {
 public:
  int32_t index = 0;
};

}  // namespace menu
