#pragma once
// The primary pointer (mouse or touch), the back key and text entry, as the game polls them.
//
// Every source (the window, the automation driver, tests) injects events; the device applies them at
// the start of a frame. A frame takes at most one press and one release of the pointer, so a press and
// release injected together are seen on two consecutive frames, as a real tap is.

#include <deque>
#include <glm/vec2.hpp>
#include <string>

namespace engine {

enum class Key { kEscape, kReturn, kBackspace, kSpace };

struct PointerEvent {
  enum class Kind { kDown, kMove, kUp };
  Kind kind;
  glm::vec2 position;  // screen pixels, origin bottom-left, y up
};

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::kBegan;
};

class Input {
 public:
  // Injection, from any source.
  void InjectPointer(PointerEvent event) { queue_.push_back(Event{event, {}, {}, EventKind::kPointer}); }
  void InjectKey(Key key) { queue_.push_back(Event{{}, key, {}, EventKind::kKey}); }
  void InjectText(std::string text) { queue_.push_back(Event{{}, {}, std::move(text), EventKind::kText}); }

  // Applies queued events for the frame that is starting.
  void BeginFrame();

  // Polling, for the frame in progress. Button 0 is the primary pointer.
  bool GetMouseButtonDown(int button) const { return button == 0 && !withheld_ && pressedThisFrame_; }
  bool GetMouseButton(int button) const { return button == 0 && !withheld_ && held_; }
  bool GetMouseButtonUp(int button) const { return button == 0 && !withheld_ && releasedThisFrame_; }
  glm::vec2 mousePosition() const { return position_; }
  glm::vec2 pointerDelta() const { return position_ - previousPosition_; }
  bool GetKeyDown(Key key) const;
  // Text typed during this frame.
  const std::string& inputString() const { return text_; }

  // The pointer seen as a single touch, for code written against touch screens.
  int touchCount() const { return touchActive_ && !withheld_ ? 1 : 0; }
  Touch GetTouch(int index) const;

  // Hides the pointer's presses, releases, held state and touch from everything that polls them for the
  // rest of this frame. A full-screen overlay that takes the pointer for itself (an advert) calls it after
  // reading the pointer, so neither the interface nor the game beneath sees the tap. The position stays
  // readable and the next frame sees the pointer again.
  void WithholdPointer() { withheld_ = true; }
  bool pointerWithheld() const { return withheld_; }

  bool HasPendingEvents() const { return !queue_.empty(); }

 private:
  enum class EventKind { kPointer, kKey, kText };
  struct Event {
    PointerEvent pointer;
    Key key;
    std::string text;
    EventKind kind;
  };

  std::deque<Event> queue_;
  bool held_ = false;
  bool pressedThisFrame_ = false;
  bool releasedThisFrame_ = false;
  bool touchActive_ = false;  // true from the press frame through the release frame
  bool withheld_ = false;
  glm::vec2 position_{0.0f};
  glm::vec2 previousPosition_{0.0f};
  unsigned keysDown_ = 0;
  std::string text_;
};

}  // namespace engine
