#pragma once
// The one wait of the tests: frames of the device clock until a condition holds, bounded by the device
// time it may take and by the wall clock. A game on the manual clock alone needs only the first bound;
// a device waiting on a real service (an HTTP answer, a program's sockets) needs the wall clock to pass
// as well, so it sleeps a little between frames and gives up after a wall-clock bound.
//
//   EXPECT_TRUE(support::WaitUntil(device, [&] { return turnReady(); }, support::DeviceTime(20)));
//   EXPECT_TRUE(support::WaitUntil(harness, [&] { return uploads() == 0; }, support::WallTime(15)));

#include <chrono>
#include <functional>
#include <limits>

namespace engine {
class Device;
}
namespace app {
class DeviceFleet;
}

namespace support {

class Harness;

struct WaitBounds {
  double deviceSeconds = std::numeric_limits<double>::infinity();
  std::chrono::milliseconds wall{60000};
  // Slept after each frame, so threads and other processes get their turn.
  std::chrono::milliseconds pause{0};
  double frameSeconds = 1.0 / 60.0;
};

// At most `seconds` of the device clock; the wall bound is only a guard against a game that hangs.
inline WaitBounds DeviceTime(double seconds) {
  return WaitBounds{.deviceSeconds = seconds};
}
// Frames with a short sleep between them until `seconds` of the wall clock have passed.
inline WaitBounds WallTime(double seconds) {
  return WaitBounds{.wall = std::chrono::milliseconds(static_cast<long long>(seconds * 1000)),
                    .pause = std::chrono::milliseconds(2)};
}

// Checks `done` before every frame of `frame(seconds)`; whether it came to hold within the bounds.
bool WaitUntil(const std::function<void(double)>& frame, const std::function<bool()>& done,
               WaitBounds bounds);
bool WaitUntil(engine::Device& device, const std::function<bool()>& done, WaitBounds bounds);
// Every device of the fleet (or the harness) moves on each frame.
bool WaitUntil(app::DeviceFleet& fleet, const std::function<bool()>& done, WaitBounds bounds);
bool WaitUntil(Harness& harness, const std::function<bool()>& done, WaitBounds bounds);

}  // namespace support
