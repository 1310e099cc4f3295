#pragma once
// The welcome pager of the profile-creation screen: pages of one width (the width of its window's
// rectangle) that the primary pointer drags anywhere on the screen; the strip follows while the button
// is held, a drag past the threshold steps one page, and the page in focus is drawn larger and opaque,
// the others smaller and half transparent. Purely visual.

#include <string>
#include <vector>

#include "menu/swipe_paging.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace menu {

class CreateProfile : public engine::Component {
 public:
  std::vector<engine::Ref<engine::RectTransform>> introImages;
  engine::Ref<engine::RectTransform> cartoonWindow;
  // screenPosition, lastScreenPosition, lerpPage, lerpTimer, dragAmount, swipeThrustHold and canSwipe
  // are the rule's position, lastPosition, offset, time, positionDelta, SwipeThreshold and processInput.
  SwipePaging paging;
  float ScaleMin = 0.7f;
  float ScaleMax = 1.2f;
  int32_t spaceBetweenProfileImages = 30;
  float wide = 0;
  bool startWelcomeScreen = false;
  // "left" or "right": with pageCount, the page in focus.
  std::string side = "right";

  int32_t Focused() const { return paging.Focused(); }
  // The layout step alone.
  void MoveTo();
  void Previous();
  void Next();

  void Start() override;
  void Update() override;

 private:
  std::vector<float> Widths() const;
  float startX_ = 0;
  float startLocalX_ = 0;
  float lastDeltaTime_ = 0;
};

}  // namespace menu
