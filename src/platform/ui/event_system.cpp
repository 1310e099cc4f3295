/*
 * Turns the state of the pointer into calls on the handlers of interface objects. EarlyUpdate runs
 * the hit test and then drives Press, Drag and Release, which share pointer_ to remember the
 * pressed and dragged objects between frames. The receiver is usually the nearest object, from the
 * hit upwards, with an enabled handler of the wanted kind. Handlers may destroy objects or change
 * the selection while they run, so objects are remembered as Refs and read again after calls.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/internal/ui_tree.h"

namespace engine {
namespace {

// Calls `f` on every enabled component of `object` implementing T; returns whether any did.
template <class T, class F>
bool Execute(GameObject* object, F&& f) {
  // Null is accepted, so callers can pass on a lookup that found nothing.
  if (!object || !object->IsAlive() || !object->activeInHierarchy()) return false;
  bool handled = false;
  // Handlers may add components; walk a snapshot.
  std::vector<Component*> components;
  for (const auto& c : object->components()) components.push_back(c.get());
  Ref<GameObject> alive(object);
  for (Component* c : components) {
    // A handler may have destroyed the object; the loop then ends before it touches the remaining
    // component pointers.
    if (!alive) break;
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    if (auto* handler = dynamic_cast<T*>(c)) {
      f(*handler);
      handled = true;
    }
  }
  return handled;
}

template <class T>
bool Has(GameObject* object) {
  // The same conditions as in Execute, so an object found through this has a handler that Execute
  // will call.
  if (!object || !object->IsAlive() || !object->activeInHierarchy()) return false;
  for (const auto& c : object->components()) {
    if (c->IsAlive() && c->isActiveAndEnabled() && dynamic_cast<T*>(c.get())) return true;
  }
  return false;
}

// The first object from `start` up through its parents that handles T.
template <class T>
GameObject* HandlerOf(GameObject* start) {
  // The nearest handler wins, and each kind is looked up separately: one hit can give a button for
  // the click and the list around it for the drag.
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
    if (Has<T>(&t->gameObject())) return &t->gameObject();
  }
  return nullptr;
}

}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 screenPoint) const {
  std::vector<RaycastResult> results;
  for (const ui_internal::Hit& hit : ui_internal::RaycastAll(device_, screenPoint)) {
    results.push_back({hit.object, hit.graphic});
  }
  return results;
}

bool EventSystem::IsPointerOverGameObject() const {
  return !RaycastAll(device_.input().mousePosition()).empty();
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  if (selected_.get() == object) return;
  GameObject* previous = selected_.get();
  // Set before the handlers run, so OnDeselect already sees the new selection.
  selected_ = object;
  Execute<IDeselectHandler>(previous, [](IDeselectHandler& h) { h.OnDeselect(); });
  // OnDeselect may have selected something else; the object overtaken that way gets no OnSelect.
  if (selected_.get() == object) Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::UpdateEntered(GameObject* hit) {
  // The chain from the hit up to its root is "entered"; objects that left the chain are exited first.
  std::vector<Ref<GameObject>> now;
  if (hit) {
    for (Transform* t = &hit->transform(); t; t = t->parent()) now.emplace_back(&t->gameObject());
  }
  auto contains = [](const std::vector<Ref<GameObject>>& list, GameObject* o) {
    return std::any_of(list.begin(), list.end(), [o](const Ref<GameObject>& r) { return r.get() == o; });
  };
  const std::vector<Ref<GameObject>> before = entered_;
  // Stored before any handler runs, while the loops below walk local copies, so a nested update
  // cannot change a list in use.
  entered_ = now;
  pointer_.pointerEnter = hit;
  for (const Ref<GameObject>& old : before) {
    if (old && !contains(now, old.get())) {
      Execute<IPointerExitHandler>(old.get(), [this](IPointerExitHandler& h) { h.OnPointerExit(pointer_); });
    }
  }
  // The list runs from the hit up to the root, so walking it backwards enters parents before
  // children, while exits go from child to parent. Moving between two sibling buttons exits one
  // and enters the other; their shared parents get neither call.
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (*it && !contains(before, it->get())) {
      Execute<IPointerEnterHandler>(it->get(),
                                    [this](IPointerEnterHandler& h) { h.OnPointerEnter(pointer_); });
    }
  }
}

void EventSystem::Press(GameObject* hit) {
  PointerEventData& p = pointer_;
  p.eligibleForClick = true;
  p.delta = glm::vec2(0.0f);
  p.dragging = false;
  p.used = false;
  p.pressPosition = p.position;
  p.pointerPressRaycast = hit;
  UpdateEntered(hit);

  // Pressing anything but the selected control (or nothing) ends the selection.
  if (HandlerOf<ISelectHandler>(hit) != selected_.get()) SetSelectedGameObject(nullptr);

  GameObject* pressed = HandlerOf<IPointerDownHandler>(hit);
  Execute<IPointerDownHandler>(pressed, [&p](IPointerDownHandler& h) { h.OnPointerDown(p); });
  // An object that handles only clicks is still remembered as pressed, which Release needs for the
  // click.
  if (!pressed) pressed = HandlerOf<IPointerClickHandler>(hit);
  const double now = device_.time().unscaledTime;
  if (pressed && pressed == p.pointerPress.get() && now - p.clickTime < 0.3) {
    ++p.clickCount;
  } else {
    p.clickCount = 1;
  }
  p.clickTime = now;
  p.pointerPress = pressed;
  p.rawPointerPress = hit;
  // Only a candidate for now: dragging starts in Drag once the pointer has moved far enough.
  p.pointerDrag = HandlerOf<IDragHandler>(hit);
  Execute<IInitializePotentialDragHandler>(
      p.pointerDrag.get(), [&p](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::Drag() {
  PointerEventData& p = pointer_;
  GameObject* drag = p.pointerDrag.get();
  if (!drag) return;
  // Measured from where the press began, not from the last frame, so slow movement adds up to the
  // threshold.
  if (!p.dragging && glm::distance(p.pressPosition, p.position) >= pixelDragThreshold) {
    Execute<IBeginDragHandler>(drag, [&p](IBeginDragHandler& h) { h.OnBeginDrag(p); });
    p.dragging = true;
  }
  if (!p.dragging) return;
  if (p.pointerPress.get() != drag) {
    // The drag belongs to another object (a list under a button): the button's press ends, unclicked.
    Execute<IPointerUpHandler>(p.pointerPress.get(), [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
    p.eligibleForClick = false;
    // With the press forgotten, Release sends this object neither a second OnPointerUp nor a
    // click.
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
  }
  // Read again from pointer_, because the handlers above may have destroyed the dragged object. A
  // frame without movement sends no OnDrag.
  if (p.delta != glm::vec2(0.0f))
    Execute<IDragHandler>(p.pointerDrag.get(), [&p](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::Release(GameObject* hit) {
  PointerEventData& p = pointer_;
  GameObject* pressed = p.pointerPress.get();
  Execute<IPointerUpHandler>(pressed, [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
  // Looked up where the pointer is released: sliding off a button before letting go gives it
  // OnPointerUp but no click.
  GameObject* clickHandler = HandlerOf<IPointerClickHandler>(hit);
  if (pressed && pressed == clickHandler && p.eligibleForClick) {
    Execute<IPointerClickHandler>(pressed, [&p](IPointerClickHandler& h) { h.OnPointerClick(p); });
  }
  if (p.dragging) {
    // The drop target hears of the drop before the dragged object hears that its drag ended, and
    // pointer_ still describes the drag for both.
    if (GameObject* drop = HandlerOf<IDropHandler>(hit)) {
      Execute<IDropHandler>(drop, [&p](IDropHandler& h) { h.OnDrop(p); });
    }
    Execute<IEndDragHandler>(p.pointerDrag.get(), [&p](IEndDragHandler& h) { h.OnEndDrag(p); });
  }
  p.eligibleForClick = false;
  p.pointerPress = nullptr;
  p.rawPointerPress = nullptr;
  p.pointerDrag = nullptr;
  p.dragging = false;
  // A lifted finger is over nothing.
  UpdateEntered(nullptr);
}

void EventSystem::EarlyUpdate(Device& device) {
  Input& input = device.input();
  const bool down = input.GetMouseButtonDown(0);
  const bool up = input.GetMouseButtonUp(0);
  const bool held = input.GetMouseButton(0);
  pointer_.delta = input.pointerDelta();
  pointer_.position = input.mousePosition();
  // Position and delta are refreshed on idle frames too, but a pointer moving without a button
  // held enters nothing.
  if (!down && !up && !held && !pressed_) return;

  const std::vector<RaycastResult> hits = RaycastAll(pointer_.position);
  // The first hit stands for the whole press; objects behind it are reached only if they are its
  // parents.
  GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
  pointer_.pointerCurrentRaycast = hit;
  if (down) {
    pressed_ = true;
    Press(hit);
  }
  // Press has already updated the entered chain on the first frame, and on the last one Release
  // takes over, so neither frame repeats that work.
  if (pressed_ && held && !up) {
    if (!down) UpdateEntered(hit);
    Drag();
  }
  // A separate test rather than an else, so a tap that goes down and up within one frame runs
  // Press and then Release and still clicks.
  if (up && pressed_) {
    pressed_ = false;
    Release(hit);
  }
}

}  // namespace engine
