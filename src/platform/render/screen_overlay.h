#pragma once
// Something painted over the cameras' pictures, in increasing overlayOrder: the user-interface kind's
// canvases implement it, so the renderer draws them without depending on that kind.

#include "platform/engine/component.h"

namespace engine {

class Painter;

class ScreenOverlay : public Component {
 public:
  virtual int overlayOrder() const = 0;
  // Called once per frame drawn, for every enabled overlay on an active object.
  virtual void DrawOverlay(Painter& painter) = 0;
};

}  // namespace engine
