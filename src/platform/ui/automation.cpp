/*
 * Answers what text an object shows, where a click on it would land, and types into input fields,
 * for a driver that works the interface from outside. A click point is found by resolving two
 * objects to the component owner that would take the press: the requested one, and the first one
 * hit at its centre. Only when both lead to the same owner is the point given out. Failures come
 * back as readable reasons naming the object's path, and nothing is kept between calls.
 */
#include "platform/ui/automation.h"

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/render/camera.h"
#include "platform/render/drawable.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/internal/ui_tree.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace engine {
namespace {

std::string Quoted(const GameObject& object) {
  return "'" + object.path() + "'";
}

// Dead or disabled components don't count, so a press passes over a switched-off control to the
// nearest ancestor that still handles it.
bool Takes(const GameObject& object) {
  for (const auto& c : object.components()) {
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    if (dynamic_cast<const IPointerClickHandler*>(c.get()) ||
        dynamic_cast<const IPointerDownHandler*>(c.get())) {
      return true;
    }
  }
  return false;
}

// The object that would take a press starting at `hit`.
const GameObject* PressTarget(GameObject* hit) {
  // The walk starts at the hit object itself, so a label without handlers inside a button resolves
  // to the button.
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
    if (Takes(t->gameObject())) return &t->gameObject();
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> OwnText(GameObject& object) {
  if (const Text* t = object.GetComponent<Text>()) return t->displayedText();
  if (const InputField* f = object.GetComponent<InputField>()) return f->text();
  return std::nullopt;
}

std::optional<std::string> ShownText(GameObject& object) {
  // An empty string is still an answer: an empty input field returns "" and its children are not
  // searched.
  if (std::optional<std::string> own = OwnText(object)) return own;
  if (const Text* t = object.GetComponentInChildren<Text>()) return t->displayedText();
  return std::nullopt;
}

ClickPoint ClickTarget(GameObject& object) {
  if (!object.activeInHierarchy()) return ClickPoint::Refused(Quoted(object) + " is hidden");
  Device& device = object.device();
  const float height = static_cast<float>(device.screen().height);
  const float width = static_cast<float>(device.screen().width);

  if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
    const Canvas* canvas = rect->canvas();
    if (!canvas || !canvas->isActiveAndEnabled())
      return ClickPoint::Refused(Quoted(object) + " is not on a shown canvas");
    const GameObject* target = PressTarget(&object);
    if (!target) return ClickPoint::Refused(Quoted(object) + " is not a control");
    // Asked of the resolved target, so clicking a label is refused when its button is not
    // interactable.
    if (const Selectable* s = target->GetComponent<Selectable>(); s && !s->IsInteractable()) {
      return ClickPoint::Refused(Quoted(*target) + " is not interactable");
    }
    const glm::vec2 centre = rect->screenRect().center();
    if (centre.x < 0 || centre.y < 0 || centre.x > width || centre.y > height) {
      return ClickPoint::Refused(Quoted(object) + " is off the screen");
    }
    const std::vector<ui_internal::Hit> hits = ui_internal::RaycastAll(device, centre);
    if (hits.empty()) return ClickPoint::Refused(Quoted(object) + " does not take touches");
    // Handlers are compared, not hit objects, so a button's own label never counts as covering it.
    // A hit with no handler above it still blocks, and is named itself.
    const GameObject* taker = PressTarget(hits.front().object);
    if (taker != target) {
      return ClickPoint::Refused(Quoted(object) + " is covered by " +
                                 Quoted(taker ? *taker : *hits.front().object));
    }
    // Screen rectangles count y from the bottom, clicks from the top: with height 1280, a centre
    // at y 200 becomes 1080.
    return ClickPoint::At(centre.x, height - centre.y);
  }

  if (object.GetComponentInChildren<Drawable>()) {
    Camera* camera = Camera::main(device);
    if (!camera) return ClickPoint::Refused(std::string("no camera shows ") + Quoted(object));
    const glm::vec3 screen = camera->WorldToScreenPoint(object.transform().position());
    // Depth is tested too, since a point with no positive depth can still project to x and y
    // within the screen.
    if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x > width || screen.y > height) {
      return ClickPoint::Refused(Quoted(object) + " is off the screen");
    }
    return ClickPoint::At(screen.x, height - screen.y);
  }
  return ClickPoint::Refused(Quoted(object) + " is not a control");
}

std::optional<std::string> TypeText(GameObject& object, const std::string& text) {
  InputField* field = object.GetComponent<InputField>();
  if (!field) field = object.GetComponentInChildren<InputField>();
  if (!field) return Quoted(object) + " is not an input field";
  // Both checks come before typing, so a refusal leaves the field's text untouched.
  if (!field->isActiveAndEnabled()) return Quoted(object) + " is hidden";
  if (!field->IsInteractable()) return Quoted(object) + " is not interactable";
  field->TypeAndSubmit(text);
  return std::nullopt;
}

}  // namespace engine
