#pragma once
// Base of the controls (buttons, toggles, input fields): the interactable switch, the colour transition of
// its target graphic (normal, pressed, disabled) and selection by the event system. A control is
// interactable when its own flag is set and no canvas group above it switches interaction off.

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/render/color.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class Graphic;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;  // seconds
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { kNone, kColorTint };

  bool interactable = true;
  Transition transition = Transition::kColorTint;
  ColorBlock colors;
  // The graphic tinted by the transition; a graphic on the object itself when not set.
  Ref<Graphic> targetGraphic;

  bool IsInteractable() const;
  bool isPressed() const { return pointerDown_ && pointerInside_; }

  void Awake() override;
  void Update() override;

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect() override {}
  void OnDeselect() override {}

 protected:
  // Whether the control can act now: alive, shown, enabled and interactable.
  bool CanAct() const { return IsAlive() && isActiveAndEnabled() && IsInteractable(); }

 private:
  bool pointerDown_ = false;
  bool pointerInside_ = false;
  bool tintStarted_ = false;
  Color tint_ = Color::White();
  std::int64_t lastUpdateFrame_ = -1;
};

}  // namespace engine
