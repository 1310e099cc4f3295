/*
 * Steps the focus of a picture strip and eases the strip towards it. Drag and StepBy meet in Step,
 * which sets the focus and offset and zeroes time, so later Glide calls move the strip.
 * processInput is only cleared here, so the owner must set it for each press.
 */
#include "menu/swipe_paging.h"

#include <algorithm>
#include <cmath>

namespace menu {

void SwipePaging::SetFocused(int32_t focused) {
  currentSelection = focused;
  moveRight = false;
}

void SwipePaging::Glide(float deltaTime) {
  time += deltaTime;
  if (time >= GLIDE_SECONDS) return;
  const float fraction = std::min(3.0f * time, 1.0f);
  // lastPosition advances too, so each frame covers a share of what remains: with offset 300 and
  // time 0.1, a strip at 0 moves to -90.
  lastPosition = lastPosition + (-offset - lastPosition) * fraction;
  position = lastPosition;
}

bool SwipePaging::Drag(float measure, const std::vector<float>& widths, float gap) {
  positionDelta = measure;
  if (!processInput) return false;
  if (measure > static_cast<float>(SwipeThreshold)) {
    Step(-1, widths, gap);
  } else if (measure < -static_cast<float>(SwipeThreshold)) {
    Step(+1, widths, gap);
  } else {
    return false;
  }
  processInput = false;
  return true;
}

void SwipePaging::Release() {
  // After a step processInput is already false, so the glide that step began is not restarted.
  if (processInput && std::abs(positionDelta) <= static_cast<float>(SwipeThreshold)) time = 0;
  processInput = false;
}

void SwipePaging::StepBy(int32_t direction, const std::vector<float>& widths, float gap) {
  Step(direction < 0 ? -1 : +1, widths, gap);
}

void SwipePaging::Step(int32_t direction, const std::vector<float>& widths, float gap) {
  lastPosition = position;
  time = 0;
  const int32_t count = static_cast<int32_t>(widths.size());
  // At either end the focus stays and the strip glides back; empty widths give 0.
  const int32_t focused = std::clamp(Focused() + direction, 0, std::max(count - 1, 0));
  SetFocused(focused);
  offset = Along(widths, gap, static_cast<std::size_t>(focused));
}

float SwipePaging::Along(const std::vector<float>& widths, float gap, std::size_t index) {
  float along = 0;
  // Widths 100 and 120 with gap 10 put index 2 at 240.
  for (std::size_t j = 0; j < index && j < widths.size(); ++j) along += widths[j] + gap;
  return along;
}

}  // namespace menu
