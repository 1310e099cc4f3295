/*
 * Turns the queue of injected events into per-frame state that the polling getters read until the
 * next BeginFrame. Events apply in order, and draining can stop early, which leaves everything
 * behind the stopping point, keys and text included, for a later frame. GetTouch derives its
 * single touch from the same pointer state.
 */
#include "platform/engine/input.h"

namespace engine {

void Input::BeginFrame() {
  pressedThisFrame_ = false;
  releasedThisFrame_ = false;
  withheld_ = false;
  // Taken before this frame's events apply, so the frame that releases the pointer still reports a
  // touch.
  touchActive_ = held_;
  previousPosition_ = position_;
  keysDown_ = 0;
  text_.clear();

  while (!queue_.empty()) {
    const Event& e = queue_.front();
    if (e.kind == EventKind::kPointer) {
      const bool press = e.pointer.kind == PointerEvent::Kind::kDown;
      const bool release = e.pointer.kind == PointerEvent::Kind::kUp;
      // A second button change in one frame waits for the next frame, so every press and release is
      // observable by code that polls once per frame.
      if ((press || release) && (pressedThisFrame_ || releasedThisFrame_)) break;
      position_ = e.pointer.position;
      if (press && !held_) {
        held_ = true;
        pressedThisFrame_ = true;
        touchActive_ = true;
      } else if (release && held_) {
        held_ = false;
        releasedThisFrame_ = true;
      }
    } else if (e.kind == EventKind::kKey) {
      // One bit per key, so repeats of a key within a frame collapse into one.
      keysDown_ |= 1u << static_cast<unsigned>(e.key);
    } else {
      text_ += e.text;
    }
    queue_.pop_front();
  }
}

bool Input::GetKeyDown(Key key) const {
  return (keysDown_ & (1u << static_cast<unsigned>(key))) != 0;
}

Touch Input::GetTouch(int index) const {
  Touch touch;
  // The default Touch has phase kBegan, so touchCount() has to be checked first.
  if (index != 0 || !touchActive_ || withheld_) return touch;
  touch.position = position_;
  touch.deltaPosition = position_ - previousPosition_;
  if (pressedThisFrame_) {
    touch.phase = TouchPhase::kBegan;
  } else if (releasedThisFrame_) {
    touch.phase = TouchPhase::kEnded;
  } else if (touch.deltaPosition != glm::vec2(0.0f)) {
    touch.phase = TouchPhase::kMoved;
  } else {
    touch.phase = TouchPhase::kStationary;
  }
  return touch;
}

}  // namespace engine
