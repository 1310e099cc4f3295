#pragma once
// Base of everything a canvas draws (images, texts). A graphic fills its object's RectTransform, takes the
// tint of a control's colour transition and the alpha of canvas groups above it, and is hit by the pointer
// inside its rectangle when raycastTarget is set.

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/render/animatable.h"
#include "platform/render/color.h"

namespace engine {

class Canvas;
class RectTransform;

namespace ui_internal {
struct PaintContext;
}

class Graphic : public Component, public ColorAnimatable {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;

  // A point inside the rectangle hits; subclasses may narrow it.
  virtual bool Raycast(glm::vec2 screenPoint) const;
  // Called by the canvas while drawing.
  virtual void Paint(ui_internal::PaintContext& context) = 0;

  // The multiplier set by a control's colour transition (pressed, disabled).
  Color transitionTint() const { return tint_; }
  void SetTransitionTint(const Color& tint) { tint_ = tint; }

  Color animatedColor() const override { return color; }
  void SetAnimatedColor(const Color& c) override { color = c; }

  // Adds a RectTransform to the object when it has none.
  void Awake() override;

 private:
  Color tint_ = Color::White();
};

}  // namespace engine
