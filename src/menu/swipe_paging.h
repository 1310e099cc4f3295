#pragma once
// The paging rule the menu's swipe strips share: a strip of pictures shifted as a whole, one picture in
// focus, a drag past the threshold steps the focus by one picture (once per press), and a glide of a
// third of a second brings the strip to rest with the focused picture at the strip's origin. The strips
// differ only in how they read the pointer (menu/create_profile.h, menu/carousel.h, menu/carousel2.h).
//
// Plain state, no engine: the strips feed it the frame time, the pictures' widths and the drag measure.

#include <cstdint>
#include <vector>

namespace menu {

class SwipePaging {
 public:
  static constexpr float GLIDE_SECONDS = 0.333f;

  float position = 0;       // shift of the whole strip
  float lastPosition = 0;   // shift at the start of the current drag or glide
  float offset = 0;         // distance of the focused picture from the first; the rest shift is -offset
  float time = 0;           // since the current glide began
  float positionDelta = 0;  // the drag measure compared with the threshold
  int32_t SwipeThreshold = 30;
  // Encode the focused index: currentSelection - 1 while moveRight, else currentSelection.
  int32_t currentSelection = 1;
  bool moveRight = false;
  bool processInput = false;  // a drag in progress that may still step

  int32_t Focused() const { return moveRight ? currentSelection - 1 : currentSelection; }
  void SetFocused(int32_t focused);

  // One frame of the glide.
  void Glide(float deltaTime);
  // A drag measure: steps once when it passes the threshold (positive: the previous picture), then
  // ignores the rest of the press. `widths` are the pictures' widths in order; `gap` lies between two.
  // Returns whether it stepped.
  bool Drag(float measure, const std::vector<float>& widths, float gap);
  // The press ended: a drag that made no step glides back to the rest shift.
  void Release();
  // A step by a control rather than a drag: -1 the previous picture, +1 the next.
  void StepBy(int32_t direction, const std::vector<float>& widths, float gap);

  // Where picture `index` lies along the strip: the shift plus the widths and gaps before it.
  static float Along(const std::vector<float>& widths, float gap, std::size_t index);

 private:
  void Step(int32_t direction, const std::vector<float>& widths, float gap);
};

}  // namespace menu
