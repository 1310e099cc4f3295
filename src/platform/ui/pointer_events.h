#pragma once
// Pointer events of the user interface: the record the event system keeps for the pointer, and the
// interfaces a component implements to receive events. The event system hit-tests the pointer against the
// canvases' graphics (topmost first) and delivers each event to the first object, from the object hit up
// through its parents, that has an enabled component implementing the event's interface.

#include <glm/vec2.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace engine {

// One record per pointer, owned by the event system for its whole life and updated every frame, so a
// component may keep a pointer to it from a press and read the latest movement while the drag lasts.
struct PointerEventData {
  glm::vec2 position{0.0f};       // screen pixels, origin bottom-left, y up
  glm::vec2 delta{0.0f};          // movement during the latest frame
  glm::vec2 pressPosition{0.0f};  // where the current press began
  bool dragging = false;          // moved past the drag threshold since the press
  bool eligibleForClick = false;  // a release now would click
  int clickCount = 0;
  double clickTime = 0;

  Ref<GameObject> pointerCurrentRaycast;  // topmost object under the pointer
  Ref<GameObject> pointerPressRaycast;    // topmost object under the pointer when pressed
  Ref<GameObject> pointerPress;           // the object that took the press
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> pointerDrag;  // the object that takes the drag
  Ref<GameObject> pointerEnter;

  bool used = false;
  void Use() { used = true; }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

// A release over the object that took the press, unless a drag handed the press to another object.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& eventData) = 0;
};

class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};

class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

// Lets an object refuse hits: a graphic is only hit when every enabled filter on it and on its parents
// (up to the canvas) accepts the point.
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(glm::vec2 screenPoint) const = 0;
};

}  // namespace engine
