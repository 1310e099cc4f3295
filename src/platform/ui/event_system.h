#pragma once
// Turns the device's pointer into user-interface events, before the frame's Update: hit tests against the
// canvases' graphics (topmost first; hidden objects, disabled graphics, raycastTarget off, canvas groups
// that let touches through and raycast filters all make a graphic transparent to touches), then pointer
// down, up and click, drag begin, drag and end, and selection changes, delivered through the handler
// interfaces of pointer_events.h.
//
// The pointer acts as a touch: objects are entered while the pointer is down over them and left when it
// lifts. A drag starts once the pointer has moved pixelDragThreshold from where it was pressed; when the
// object taking the drag is not the one pressed, the press ends there and no click follows.

#include <glm/vec2.hpp>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/subsystem.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class Device;
class GameObject;
class Graphic;

struct RaycastResult {
  GameObject* gameObject;
  Graphic* graphic;
};

class EventSystem final : public Subsystem {
 public:
  explicit EventSystem(Device& device) : device_(device) {}

  float pixelDragThreshold = 10.0f;

  void EarlyUpdate(Device& device) override;

  // Graphics under a screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(glm::vec2 screenPoint) const;
  // Whether the pointer is over a graphic that takes touches (so game code can ignore touches on the
  // interface).
  bool IsPointerOverGameObject() const;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Calls OnDeselect on the previous selection and OnSelect on the new one.
  void SetSelectedGameObject(GameObject* object);

  // The pointer's record, valid for the life of the event system.
  PointerEventData& pointer() { return pointer_; }

 private:
  void Press(GameObject* hit);
  void Release(GameObject* hit);
  void Drag();
  void UpdateEntered(GameObject* hit);

  Device& device_;
  PointerEventData pointer_;
  Ref<GameObject> selected_;
  std::vector<Ref<GameObject>> entered_;
  bool pressed_ = false;
};

}  // namespace engine
