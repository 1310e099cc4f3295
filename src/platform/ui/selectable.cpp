/*
 * Records presses and hovering as flags in the pointer callbacks, and turns them into a colour in
 * Update, which fades the target graphic towards it. IsInteractable decides both the disabled
 * colour and whether a press selects the object.
 */
#include "platform/ui/selectable.h"

#include <algorithm>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace engine {

// Walks from this object to the root. A group that ignores its parents ends the walk, but only
// after its own flag has been checked.
bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!group->enabled) continue;
      if (!group->interactable) return false;
      if (group->ignoreParentGroups) return true;
    }
  }
  return true;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
}

void Selectable::Update() {
  // After an Update in frame 10, frame 11 is the normal successor and 12 reveals a gap. The
  // initial -1 exempts the first Update.
  const std::int64_t frame = time().frameCount;
  // Hidden in between: whatever press was under way is over.
  if (lastUpdateFrame_ >= 0 && frame > lastUpdateFrame_ + 1) {
    pointerDown_ = false;
    pointerInside_ = false;
  }
  lastUpdateFrame_ = frame;
  // Scene code may add the graphic after the control.
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
  Graphic* graphic = targetGraphic.get();
  if (!graphic || transition != Transition::kColorTint) return;
  Color target = colors.normalColor;
  if (!IsInteractable()) {
    target = colors.disabledColor;
  } else if (isPressed()) {
    target = colors.pressedColor;
  } else if (pointerInside_) {
    target = colors.highlightedColor;
  }
  target = target * colors.colorMultiplier;
  const float dt = static_cast<float>(time().deltaTime);
  // The first colour is applied at once instead of fading from white; a zero duration also lands
  // here, which avoids dividing by it.
  if (!tintStarted_ || colors.fadeDuration <= 0) {
    tint_ = target;
    tintStarted_ = true;
  } else {
    // Covers a share of the remaining distance: 0.02 s of a 0.1 s fade closes 20% of the gap, so
    // the approach slows near the target.
    tint_ = Color::Lerp(tint_, target, std::clamp(dt / colors.fadeDuration, 0.0f, 1.0f));
  }
  graphic->SetTransitionTint(tint_);
}

void Selectable::OnPointerDown(PointerEventData& /*eventData*/) {
  pointerDown_ = true;
  // isPressed needs both flags, so a press counts even if no enter event came before it.
  pointerInside_ = true;
  if (!IsInteractable()) return;
  if (EventSystem* events = device().GetSubsystem<EventSystem>())
    events->SetSelectedGameObject(&gameObject());
}

void Selectable::OnPointerUp(PointerEventData& /*eventData*/) {
  pointerDown_ = false;
}
void Selectable::OnPointerEnter(PointerEventData& /*eventData*/) {
  pointerInside_ = true;
}
void Selectable::OnPointerExit(PointerEventData& /*eventData*/) {
  // The press flag stays set, so sliding back in while holding shows the pressed colour again.
  pointerInside_ = false;
}

}  // namespace engine
