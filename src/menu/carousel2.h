#pragma once
// A strip of pictures paged by the interface's pointer events: a press on the strip starts a drag, and
// only a flick whose movement within one frame passes the threshold steps the focus (the strip does not
// follow the finger). While pressed, the pictures inside take no touches, so the strip keeps the press.
// Purely visual, like menu/carousel.h.

#include <vector>

#include "menu/swipe_paging.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace menu {

class Carousel2 : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler {
 public:
  std::vector<engine::Ref<engine::RectTransform>> Elements;
  SwipePaging paging;
  float ScaleMin = 0.7f;
  float ScaleMax = 1.0f;
  glm::vec2 Spacing{30.0f, 0.0f};

  bool UserInteractionEnabled() const { return interaction_; }
  void SetUserInteractionEnabled(bool on) { interaction_ = on; }
  int32_t Focused() const { return paging.Focused(); }
  void Previous();
  void Next();

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void Start() override;
  void Update() override;

 private:
  std::vector<float> Widths() const;
  void ChildrenTakeTouches(bool take);

  bool interaction_ = false;
  // The event system's record of the pointer, which it owns and updates every frame.
  engine::PointerEventData* pointerEventData_ = nullptr;
};

}  // namespace menu
