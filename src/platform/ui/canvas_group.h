#pragma once
// Fades, locks or lets touches through a whole subtree of the interface.

#include "platform/engine/component.h"
#include "platform/render/animatable.h"

namespace engine {

class CanvasGroup : public Component, public AlphaAnimatable {
 public:
  float alpha = 1.0f;          // multiplies the alpha of every graphic below
  bool interactable = true;    // false: controls below do not react
  bool blocksRaycasts = true;  // false: graphics below are not hit
  bool ignoreParentGroups = false;

  float animatedAlpha() const override { return alpha; }
  void SetAnimatedAlpha(float a) override { alpha = a; }
};

}  // namespace engine
