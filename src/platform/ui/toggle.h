#pragma once
// An on/off control: a click flips isOn and calls onValueChanged; the checkmark graphic shows while on.

#include "platform/engine/ref.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace engine {

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  // The checkmark.
  Ref<Graphic> graphic;
  UiEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Calls onValueChanged when the value changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Start() override;
  void OnPointerClick(PointerEventData& eventData) override;

 private:
  void ShowCheckmark() const;
  bool isOn_ = true;
};

}  // namespace engine
