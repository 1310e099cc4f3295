/*
 * Pages a strip of pictures from pointer events instead of raw touches. A press stores the event
 * system's pointer record and opens a drag; Update then reads that record every frame until the
 * release drops it. Layout is shared with Carousel through LayOutStrip.
 */
#include "menu/carousel2.h"

#include "menu/carousel.h"

namespace menu {

void Carousel2::Previous() {
  paging.StepBy(-1, Widths(), Spacing.x);
}

void Carousel2::Next() {
  paging.StepBy(+1, Widths(), Spacing.x);
}

std::vector<float> Carousel2::Widths() const {
  std::vector<float> widths;
  for (const auto& element : Elements) widths.push_back(element ? element->size().x : 0.0f);
  return widths;
}

void Carousel2::ChildrenTakeTouches(bool take) {
  auto* own = gameObject().GetComponent<engine::Graphic>();
  for (engine::Graphic* graphic : gameObject().GetComponentsInChildren<engine::Graphic>()) {
    // The strip's own graphic is left out, since it has to go on receiving the press and the
    // release.
    if (graphic != own) graphic->raycastTarget = take;
  }
}

void Carousel2::OnPointerDown(engine::PointerEventData& eventData) {
  if (!interaction_) return;
  pointerEventData_ = &eventData;
  // A further press during a drag keeps the movement already gathered.
  if (!paging.processInput) {
    paging.positionDelta = 0;
    paging.processInput = true;
  }
  ChildrenTakeTouches(false);
}

void Carousel2::OnPointerUp(engine::PointerEventData& /*eventData*/) {
  if (!interaction_) return;
  paging.Release();
  pointerEventData_ = nullptr;
  ChildrenTakeTouches(true);
}

void Carousel2::Start() {
  for (std::size_t i = 1; i < Elements.size(); ++i) {
    if (engine::RectTransform* picture = Elements[i].get())
      picture->transform().SetLocalScale(glm::vec3(ScaleMin));
  }
  paging.SetFocused(0);
  interaction_ = true;
}

void Carousel2::Update() {
  const std::vector<float> widths = Widths();
  // Only this frame's movement is passed, not the distance since the press, so a slow drag does
  // not add up to a step here.
  if (paging.processInput && pointerEventData_) paging.Drag(pointerEventData_->delta.x, widths, Spacing.x);
  const float dt = static_cast<float>(device().time().deltaTime);
  paging.Glide(dt);
  std::vector<float> along;
  for (std::size_t i = 0; i < widths.size(); ++i)
    along.push_back(paging.position + SwipePaging::Along(widths, Spacing.x, i));
  LayOutStrip(Elements, along, paging.Focused(), ScaleMin, ScaleMax, dt, false);
}

}  // namespace menu
