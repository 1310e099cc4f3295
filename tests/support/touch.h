#pragma once
// A finger on a device's screen, as a player's: a tap on a control found by its path (at the point the
// driver's click uses, so a control hidden, covered or off the screen cannot be tapped) and a drag
// between two screen points. Both go through the device's real pointer input and run the frames in which
// the gesture is handled: on the device alone, or on every device of a fleet or harness.
//
//   support::Tap(device, "Menu/Play");                // fails the test when Menu/Play cannot be tapped
//   support::Tap(harness, 1, "Game Over/Home", 6);     // device 1, then six frames of every device
//   support::Drag(device, from, to, 10);

#include <functional>
#include <glm/vec2.hpp>
#include <string_view>

namespace engine {
class Device;
}
namespace app {
class DeviceFleet;
}

namespace support {

class Harness;

// Runs `frame` once for each frame that passes after a gesture.
using FrameRunner = std::function<void()>;

// Whether the control at `path` could be tapped now.
bool Tappable(engine::Device& device, std::string_view path);
// Presses and releases at the control at `path` in the same frame, then runs `frames` frames. Records a
// failure of the test (and presses nothing) when the control is missing or cannot be tapped; whether it
// was tapped.
bool Tap(engine::Device& device, std::string_view path, int frames = 3);
bool Tap(app::DeviceFleet& fleet, int device, std::string_view path, int frames = 3);
bool Tap(Harness& harness, int device, std::string_view path, int frames = 3);
bool Tap(engine::Device& device, std::string_view path, int frames, const FrameRunner& frame);

// A press at `from`, a move over `frames` frames to `to` and a release there (screen pixels, origin
// bottom-left), a frame after each step.
void Drag(engine::Device& device, glm::vec2 from, glm::vec2 to, int frames);
void Drag(app::DeviceFleet& fleet, int device, glm::vec2 from, glm::vec2 to, int frames);
void Drag(Harness& harness, int device, glm::vec2 from, glm::vec2 to, int frames);

}  // namespace support
