#pragma once
// Shows a texture (a downloaded picture, a generated avatar) in its rectangle, with a texture-space region.

#include <memory>

#include "platform/render/rect.h"
#include "platform/render/texture.h"
#include "platform/ui/graphic.h"

namespace engine {

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0, 0, 1, 1};

  void Paint(ui_internal::PaintContext& context) override;
};

}  // namespace engine
