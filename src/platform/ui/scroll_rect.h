#pragma once
// A scroll list: dragging anywhere on it moves its content inside the viewport, kept within the content's
// edges, and a flick keeps gliding and slows down. Put a RectMask2D on the viewport to clip the content;
// the content must be a child of the viewport (a VerticalLayoutGroup with fitContent sizes it to its rows).

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_event.h"

namespace engine {

class RectTransform;
struct ScrollBounds;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  Ref<RectTransform> content;
  // The visible area; the object's own rectangle when not set.
  Ref<RectTransform> viewport;
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;  // fraction of speed kept after one second
  // Called with the normalized position whenever the content moves.
  UiEvent<glm::vec2> onValueChanged;

  glm::vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = glm::vec2(0.0f); }
  // 0 shows the bottom of the content, 1 its top.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);

  void Update() override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;

 private:
  RectTransform* View() const;
  // The content's rectangle in the viewport's space.
  bool Bounds(ScrollBounds& out) const;
  glm::vec2 LocalPoint(glm::vec2 screen) const;
  // Moves the content to `position` (anchored) kept inside the edges.
  void MoveContent(glm::vec2 position);
  glm::vec2 ClampOffset() const;

  bool dragging_ = false;
  glm::vec2 pointerStart_{0.0f};
  glm::vec2 contentStart_{0.0f};
  glm::vec2 velocity_{0.0f};
  glm::vec2 previous_{0.0f};
  bool hasPrevious_ = false;
};

}  // namespace engine
