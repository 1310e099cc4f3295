#pragma once
// Shows a sprite (or a plain colour when it has none) in its rectangle: stretched, sliced by the sprite's
// border for panels of any size, or filled part way, e.g. the turn clocks as a radial fill that starts at
// the top and runs clockwise.

#include <utility>

#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"

namespace engine {

class Image : public Graphic {
 public:
  enum class Type { kSimple, kSliced, kFilled };
  enum class FillMethod { kHorizontal, kVertical, kRadial360 };
  // Where the fill starts: kLeft or kRight for horizontal fills, kBottom or kTop for vertical ones, any of
  // them for the radial fill.
  enum class FillOrigin { kBottom, kRight, kTop, kLeft };

  Image() = default;
  explicit Image(Sprite shown, Color tint = Color::White()) : sprite(std::move(shown)) { color = tint; }

  Sprite sprite;
  Type type = Type::kSimple;
  FillMethod fillMethod = FillMethod::kRadial360;
  FillOrigin fillOrigin = FillOrigin::kTop;
  float fillAmount = 1.0f;  // 0..1
  bool fillClockwise = true;
  // Keeps the sprite's proportions inside the rectangle (simple and filled types).
  bool preserveAspect = false;

  // Sizes the rectangle to the sprite's pixels.
  void SetNativeSize();

  void Paint(ui_internal::PaintContext& context) override;
};

}  // namespace engine
