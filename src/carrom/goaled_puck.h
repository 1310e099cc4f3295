#pragma once
// One pocket report of the current carrom shot: what was pocketed and its colour. Plain data, held by
// value in the controller's list.

#include "carrom/puck_color.h"
#include "platform/engine.h"

namespace carrom {

struct GoaledPuck {
  GoaledPuck(engine::Ref<engine::GameObject> object, PuckColor::Color puckColor)
      : color(puckColor), puckObject(std::move(object)) {}

  PuckColor::Color color;
  engine::Ref<engine::GameObject> puckObject;
};

}  // namespace carrom
