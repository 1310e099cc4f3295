/*
 * Runs a strip of pictures dragged by one finger, and supplies the layout routine that other
 * pagers reuse. On every frame the touch is turned into paging state, the paging rule glides the
 * strip, and the resulting places go to LayOutStrip, which moves and scales the pictures. The
 * steps share the paging object, whose processInput tells whether a drag is under way. Touches are
 * ignored until Start or SetUserInteractionEnabled switches them on.
 */
#include "menu/carousel.h"

#include <algorithm>

namespace menu {

// `along` needs an entry for each picture, because it is indexed without a check. A focused index
// outside the list leaves all pictures heading for scaleMin.
void LayOutStrip(const std::vector<engine::Ref<engine::RectTransform>>& pictures,
                 const std::vector<float>& along, int32_t focused, float scaleMin, float scaleMax,
                 float deltaTime, bool fade) {
  // The clamp stops long frames from overshooting. With 0.02 s the fraction is 0.1, so a scale of
  // 0.7 heading for 1.0 becomes 0.73; from 0.2 s on it lands exactly on the target.
  const float fraction = std::clamp(deltaTime * 5.0f, 0.0f, 1.0f);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    engine::RectTransform* picture = pictures[i].get();
    if (!picture) continue;
    const bool inFocus = static_cast<int32_t>(i) == focused;
    picture->SetAnchoredPosition({along[i], picture->anchoredPosition().y});
    const float target = inFocus ? scaleMax : scaleMin;
    const float scale = picture->transform().localScale().x;
    const float next = scale + (target - scale) * fraction;
    picture->transform().SetLocalScale(glm::vec3(next));
    if (fade) {
      if (auto* image = picture->gameObject().GetComponent<engine::Image>())
        image->color.a = inFocus ? 1.0f : 0.5f;
    }
  }
}

void Carousel::SetUserInteractionEnabled(bool on) {
  interaction_ = on;
  if (!on) paging.processInput = false;
}

void Carousel::Previous() {
  paging.StepBy(-1, Widths(), Spacing.x);
}

void Carousel::Next() {
  paging.StepBy(+1, Widths(), Spacing.x);
}

std::vector<float> Carousel::Widths() const {
  std::vector<float> widths;
  // An absent picture counts as zero width instead of being skipped, so indices still match
  // Elements.
  for (const auto& element : Elements) widths.push_back(element ? element->size().x : 0.0f);
  return widths;
}

void Carousel::Start() {
  for (std::size_t i = 1; i < Elements.size(); ++i) {
    if (engine::RectTransform* picture = Elements[i].get())
      picture->transform().SetLocalScale(glm::vec3(ScaleMin));
  }
  paging.SetFocused(0);
  interaction_ = true;
}

void Carousel::ReadTouch() {
  engine::Input& input = device().input();
  if (!interaction_ || input.touchCount() != 1) return;
  const engine::Touch touch = input.GetTouch(0);
  auto* strip = gameObject().GetComponent<engine::RectTransform>();
  if (!strip) return;
  switch (touch.phase) {
    case engine::TouchPhase::kBegan:
      if (!strip->ContainsScreenPoint(touch.position)) return;
      startX_ = touch.position.x;
      startLocalX_ = strip->ScreenPointToLocal(touch.position).x;
      paging.positionDelta = 0;
      // The offset at touch-down is the base to which kMoved adds the finger's travel.
      paging.lastPosition = paging.position;
      paging.processInput = true;
      break;
    case engine::TouchPhase::kMoved:
    case engine::TouchPhase::kStationary:
      if (!paging.processInput) return;
      // The strip follows the finger in its own units; the threshold is in screen pixels.
      paging.position = strip->ScreenPointToLocal(touch.position).x - startLocalX_ + paging.lastPosition;
      paging.Drag(touch.position.x - startX_, Widths(), Spacing.x);
      break;
    case engine::TouchPhase::kEnded:
      // The travel up to the lifting point is counted before Release ends the drag.
      if (paging.processInput) paging.Drag(touch.position.x - startX_, Widths(), Spacing.x);
      paging.Release();
      break;
  }
}

void Carousel::Update() {
  ReadTouch();
  const float dt = static_cast<float>(device().time().deltaTime);
  paging.Glide(dt);
  const std::vector<float> widths = Widths();
  std::vector<float> along;
  for (std::size_t i = 0; i < widths.size(); ++i)
    along.push_back(paging.position + SwipePaging::Along(widths, Spacing.x, i));
  LayOutStrip(Elements, along, paging.Focused(), ScaleMin, ScaleMax, dt, false);
}

}  // namespace menu
