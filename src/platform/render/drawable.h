#pragma once
// Base of the components that put triangles into the 3D picture: mesh renderers, sprite renderers and
// particle systems. Within one camera, triangles are painted in increasing sortingOrder and, within one
// order, from the farthest to the nearest (painter's algorithm on triangle depth). Ground-like objects
// that everything stands on (the pitch, floor sprites) use a lower order so they never cover what stands
// on them.

#include "platform/engine/component.h"

namespace engine {

namespace render_internal {
class SceneSink;
}

class Drawable : public Component {
 public:
  int sortingOrder = 0;

  // Called by the renderer, for every camera that sees the object, while it draws a frame.
  virtual void Collect(render_internal::SceneSink& sink) = 0;
};

}  // namespace engine
