/*
 * Places the object's active children one after another along one axis. Arrange first sums their
 * sizes, then optionally resizes the group, and only then positions them, because the space across
 * the stack is read from the group's final rectangle.
 */
#include "platform/ui/layout_group.h"

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/rect_transform.h"

namespace engine {

void LayoutGroup::Arrange() {
  RectTransform* self = gameObject().GetComponent<RectTransform>();
  if (!self) return;
  std::vector<RectTransform*> children;
  for (Transform* child : transform().children()) {
    if (!child->gameObject().activeSelf()) continue;
    if (auto* r = child->gameObject().GetComponent<RectTransform>()) children.push_back(r);
  }
  const bool vertical = direction_ == Direction::kVertical;
  const float left = padding.x, right = padding.y, top = padding.z, bottom = padding.w;

  // Padding of 10 at both ends, three children of 20 and spacing 5 make 20 + 60 + 10 = 90.
  float total = vertical ? top + bottom : left + right;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const glm::vec2 size = children[i]->rect().size();
    total += vertical ? size.y : size.x;
    if (i > 0) total += spacing;
  }
  if (fitContent)
    self->SetSizeWithCurrentAnchors(
        vertical ? RectTransform::Axis::kVertical : RectTransform::Axis::kHorizontal, total);

  const Rect area = self->rect();
  float cursor = vertical ? top : left;
  for (RectTransform* child : children) {
    const glm::vec2 pivot = child->pivot();
    glm::vec2 size = child->rect().size();
    // The position is that of the child's pivot: at cursor 10, a child 20 high with pivot 0.5 gets
    // y = -20. Pinning both anchors to one corner makes its size independent of the group's.
    if (vertical) {
      if (controlChildCrossSize) size.x = area.width - left - right;
      // Anchored at the group's top-left corner; y grows downwards from there.
      child->Set({0, 1}, {0, 1}, pivot, {left + pivot.x * size.x, -(cursor + (1 - pivot.y) * size.y)}, size);
      cursor += size.y + spacing;
    } else {
      if (controlChildCrossSize) size.y = area.height - top - bottom;
      child->Set({0, 1}, {0, 1}, pivot, {cursor + pivot.x * size.x, -(top + (1 - pivot.y) * size.y)}, size);
      cursor += size.x + spacing;
    }
  }
}

}  // namespace engine
