/*
 * Finds a graphic's geometry through the RectTransform on its own object, looked up again on each
 * call, so the canvas is null and hit tests fail while that component is absent.
 */
#include "platform/ui/graphic.h"

#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
  return gameObject().GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
  const RectTransform* r = rectTransform();
  return r ? r->canvas() : nullptr;
}

bool Graphic::Raycast(glm::vec2 screenPoint) const {
  const RectTransform* r = rectTransform();
  return r && r->ContainsScreenPoint(screenPoint);
}

void Graphic::Awake() {
  if (!rectTransform()) gameObject().AddComponent<RectTransform>();
}

}  // namespace engine
