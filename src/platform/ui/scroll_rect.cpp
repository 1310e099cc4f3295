/*
 * Slides a content rectangle by its anchored position and keeps it within the viewport's edges.
 * Drags, the normalized setters and the per-frame glide all end in MoveContent, which places the
 * content, measures both rectangles through Bounds and corrects the result. Update samples the
 * velocity from how far the content travelled between frames during a drag, then spends it as a
 * glide after the release.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/rect_transform.h"

namespace engine {

struct ScrollBounds {
  Rect view;
  Rect content;
};

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

// Fails, leaving `out` untouched, unless the content is a direct child of the viewport: its local
// position is then already in the viewport's space.
bool ScrollRect::Bounds(ScrollBounds& out) const {
  RectTransform* view = View();
  RectTransform* c = content.get();
  if (!view || !c || c->transform().parent() != &view->transform()) return false;
  // The viewport goes first because the content's size can depend on it; both need refreshing
  // before their Transforms are read.
  view->Refresh();
  c->Refresh();
  out.view = view->rect();
  const Rect r = c->rect();
  const glm::vec2 origin(c->transform().localPosition());
  const glm::vec2 scale(c->transform().localScale());
  out.content = Rect::MinMax(origin + r.min() * scale, origin + r.max() * scale);
  return true;
}

glm::vec2 ScrollRect::ClampOffset() const {
  ScrollBounds b;
  if (!Bounds(b)) return glm::vec2(0.0f);
  glm::vec2 offset(0.0f);
  // Vertical: a short list stays at the top; a long one never shows a gap above or below it.
  if (vertical) {
    // With the view at 0..100 and the content at -250..80, the top edge hangs 20 too low, so the
    // offset is +20.
    if (b.content.height <= b.view.height || b.content.yMax() < b.view.yMax()) {
      offset.y = b.view.yMax() - b.content.yMax();
    } else if (b.content.yMin() > b.view.yMin()) {
      offset.y = b.view.yMin() - b.content.yMin();
    }
  }
  if (horizontal) {
    // Content narrower than the view rests against the left edge, which matches the normalized
    // position 0.
    if (b.content.width <= b.view.width || b.content.xMin() > b.view.xMin()) {
      offset.x = b.view.xMin() - b.content.xMin();
    } else if (b.content.xMax() < b.view.xMax()) {
      offset.x = b.view.xMax() - b.content.xMax();
    }
  }
  return offset;
}

void ScrollRect::MoveContent(glm::vec2 position) {
  RectTransform* c = content.get();
  if (!c) return;
  const glm::vec2 before = c->anchoredPosition();
  if (!horizontal) position.x = before.x;
  if (!vertical) position.y = before.y;
  // The wanted position is applied before clamping because ClampOffset measures the content where
  // it currently is.
  c->SetAnchoredPosition(position);
  const glm::vec2 offset = ClampOffset();
  if (offset != glm::vec2(0.0f)) {
    c->SetAnchoredPosition(c->anchoredPosition() + offset);
    // Only the axis that hit an edge loses its speed; the other one keeps gliding.
    if (offset.x != 0) velocity_.x = 0;
    if (offset.y != 0) velocity_.y = 0;
  }
  // Comparing after the correction means a push against an edge, or Update's idle call, raises no
  // event.
  if (c->anchoredPosition() != before) {
    onValueChanged.Invoke({horizontalNormalizedPosition(), verticalNormalizedPosition()});
  }
}

// Uses the viewport's space, not the content's, because the content moves under the pointer during
// a drag.
glm::vec2 ScrollRect::LocalPoint(glm::vec2 screen) const {
  RectTransform* view = View();
  if (!view) return screen;
  return glm::vec2(view->transform().InverseTransformPoint({screen, 0.0f}));
}

float ScrollRect::verticalNormalizedPosition() const {
  ScrollBounds b;
  if (!Bounds(b) || b.content.height <= b.view.height) return 1.0f;
  // With the view at 0..100 and the content at -150..150, this is (0 + 150) / (300 - 100) = 0.75.
  return std::clamp((b.view.yMin() - b.content.yMin()) / (b.content.height - b.view.height), 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
  ScrollBounds b;
  if (!Bounds(b) || b.content.height <= b.view.height) return;
  // The inverse of the getter: 0.25 with a content height of 300 and a view of 0..100 wants the
  // bottom at -50. MoveContent discards the change if `vertical` is off.
  const float wantedMin = b.view.yMin() - std::clamp(value, 0.0f, 1.0f) * (b.content.height - b.view.height);
  MoveContent(content->anchoredPosition() + glm::vec2(0, wantedMin - b.content.yMin()));
}

float ScrollRect::horizontalNormalizedPosition() const {
  ScrollBounds b;
  if (!Bounds(b) || b.content.width <= b.view.width) return 0.0f;
  return std::clamp((b.view.xMin() - b.content.xMin()) / (b.content.width - b.view.width), 0.0f, 1.0f);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
  ScrollBounds b;
  if (!Bounds(b) || b.content.width <= b.view.width) return;
  const float wantedMin = b.view.xMin() - std::clamp(value, 0.0f, 1.0f) * (b.content.width - b.view.width);
  MoveContent(content->anchoredPosition() + glm::vec2(wantedMin - b.content.xMin(), 0));
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& /*eventData*/) {
  velocity_ = glm::vec2(0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (!content) return;
  dragging_ = true;
  pointerStart_ = LocalPoint(eventData.pressPosition);
  contentStart_ = content->anchoredPosition();
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!dragging_ || !content) return;
  // Measured from the start of the drag, so after pulling 50 units past an edge the pointer must
  // come back 50 before the content follows.
  MoveContent(contentStart_ + (LocalPoint(eventData.position) - pointerStart_));
}

void ScrollRect::OnEndDrag(PointerEventData& /*eventData*/) {
  dragging_ = false;
}

void ScrollRect::Update() {
  RectTransform* c = content.get();
  if (!c) return;
  const float dt = static_cast<float>(time().deltaTime);
  const glm::vec2 position = c->anchoredPosition();
  if (dragging_) {
    // Blends in the newest speed by dt * 10: about a sixth at 60 frames per second, all of it from
    // 0.1 s upwards.
    if (hasPrevious_ && dt > 0)
      velocity_ = glm::mix(velocity_, (position - previous_) / dt, std::min(1.0f, dt * 10));
  } else if (inertia && dt > 0 && glm::length(velocity_) > 1.0f) {
    // Raising to the power of dt makes the slowdown independent of the frame rate: two steps of
    // 0.5 s equal one of 1 s.
    velocity_ *= std::pow(decelerationRate, dt);
    MoveContent(position + velocity_ * dt);
  } else {
    velocity_ = glm::vec2(0.0f);
    // The content may have grown or shrunk (rows added): keep it inside the edges.
    MoveContent(position);
  }
  // Read back after the move, since clamping may have changed where the content ended up.
  previous_ = c->anchoredPosition();
  hasPrevious_ = true;
}

}  // namespace engine
