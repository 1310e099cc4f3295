/*
 * Passes a click on to onClick while CanAct() allows it.
 */
#include "platform/ui/button.h"

namespace engine {

void Button::OnPointerClick(PointerEventData& /*eventData*/) {
  if (!CanAct()) return;
  onClick.Invoke();
}

}  // namespace engine
