#pragma once
// A strip of pictures paged with one finger: a touch that first lands inside the strip's own rectangle
// drags the strip, which follows the finger until the drag passes the threshold and steps the focus by
// one picture (menu/swipe_paging.h); pictures may differ in width. The controls beside a strip page it
// with Previous and Next. Purely visual: nothing else learns which picture is in focus.

#include <vector>

#include "menu/swipe_paging.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace menu {

class Carousel : public engine::Component {
 public:
  std::vector<engine::Ref<engine::RectTransform>> Elements;
  SwipePaging paging;
  float ScaleMin = 0.7f;
  float ScaleMax = 1.0f;
  glm::vec2 Spacing{30.0f, 0.0f};

  bool UserInteractionEnabled() const { return interaction_; }
  // Off: every touch is ignored and a drag in progress ends.
  void SetUserInteractionEnabled(bool on);
  int32_t Focused() const { return paging.Focused(); }
  void Previous();
  void Next();

  void Start() override;
  void Update() override;

 private:
  std::vector<float> Widths() const;
  void ReadTouch();

  bool interaction_ = false;
  float startX_ = 0;       // screen pixels, where the drag began
  float startLocalX_ = 0;  // the same point in the strip's own units
};

// Lays the pictures out along the strip from `position`, moves each scale towards its target by
// `deltaTime` x 5 and, for a pager that fades, sets the opacity of each picture's image at once.
void LayOutStrip(const std::vector<engine::Ref<engine::RectTransform>>& pictures,
                 const std::vector<float>& along, int32_t focused, float scaleMin, float scaleMax,
                 float deltaTime, bool fade);

}  // namespace menu
