#pragma once
// Clips the drawing and the hit tests of everything below the object to its rectangle (the viewport of a
// scroll list).

#include "platform/engine/component.h"

namespace engine {

class RectMask2D : public Component {};

}  // namespace engine
