/*
 * Holds an on/off value and mirrors it in the checkmark's enabled flag; a click goes through
 * SetIsOn, which updates both before it notifies listeners.
 */
#include "platform/ui/toggle.h"

#include "platform/ui/graphic.h"

namespace engine {

void Toggle::ShowCheckmark() const {
  if (Graphic* g = graphic.get()) g->enabled = isOn_;
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowCheckmark();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(on);
}

void Toggle::Start() {
  ShowCheckmark();
}

void Toggle::OnPointerClick(PointerEventData& /*eventData*/) {
  if (!CanAct()) return;
  SetIsOn(!isOn_);
}

}  // namespace engine
