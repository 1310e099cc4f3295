#pragma once
// What an animator clip can move, fade or tint beyond a plain transform. Components that show a colour
// implement ColorAnimatable; a component that fades a whole group (the interface kind's canvas group)
// implements AlphaAnimatable, which an alpha tween prefers; a user-interface rectangle implements
// AnchoredPositionAnimatable.

#include <glm/vec2.hpp>

#include "platform/render/color.h"

namespace engine {

class ColorAnimatable {
 public:
  virtual ~ColorAnimatable() = default;
  virtual Color animatedColor() const = 0;
  virtual void SetAnimatedColor(const Color& color) = 0;
};

class AlphaAnimatable {
 public:
  virtual ~AlphaAnimatable() = default;
  virtual float animatedAlpha() const = 0;
  virtual void SetAnimatedAlpha(float alpha) = 0;
};

class AnchoredPositionAnimatable {
 public:
  virtual ~AnchoredPositionAnimatable() = default;
  virtual glm::vec2 animatedAnchoredPosition() const = 0;
  virtual void SetAnimatedAnchoredPosition(glm::vec2 position) = 0;
};

}  // namespace engine
