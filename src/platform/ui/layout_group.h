#pragma once
// Stacks the active children of the object in a column (VerticalLayoutGroup, top to bottom) or a row
// (HorizontalLayoutGroup, left to right), each with its own size, and can grow the object to hold them all
// (the content of a scroll list). The canvas arranges them before laying out the children.

#include <glm/vec4.hpp>

#include "platform/engine/component.h"

namespace engine {

class LayoutGroup : public Component {
 public:
  enum class Direction { kVertical, kHorizontal };

  float spacing = 0.0f;
  glm::vec4 padding{0.0f};  // left, right, top, bottom
  // Children fill the group across the stacking direction (minus padding).
  bool controlChildCrossSize = true;
  // The group's own size along the stacking direction becomes the children's total.
  bool fitContent = false;

  void Arrange();

 protected:
  explicit LayoutGroup(Direction direction) : direction_(direction) {}

 private:
  Direction direction_;
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(Direction::kVertical) {}
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(Direction::kHorizontal) {}
};

}  // namespace engine
