/*
 * Steps frames until a condition holds or a device-time or wall-clock bound runs out. The device,
 * fleet and harness forms supply just the frame callback and share one loop.
 */
#include "support/wait.h"

#include <algorithm>
#include <thread>

#include "app/device_fleet.h"
#include "platform/engine/device.h"
#include "support/harness.h"

namespace support {

bool WaitUntil(const std::function<void(double)>& frame, const std::function<bool()>& done,
               WaitBounds bounds) {
  const auto deadline = std::chrono::steady_clock::now() + bounds.wall;
  // Counted in frames, so a bound of whole frames is not cut one short by rounding.
  const double frames = bounds.deviceSeconds / bounds.frameSeconds;
  // An infinite device bound leaves the wall clock as the only limit.
  for (double ran = 0; ran < frames - 1e-6; ++ran) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The last frame may be shorter: 1 s in frames of 0.3 s runs three full ones and one of 0.1 s.
    frame(std::min(bounds.frameSeconds, (frames - ran) * bounds.frameSeconds));
    if (bounds.pause.count() > 0) std::this_thread::sleep_for(bounds.pause);
  }
  // Checked once more, as the last frame may have fulfilled it.
  return done();
}

bool WaitUntil(engine::Device& device, const std::function<bool()>& done, WaitBounds bounds) {
  return WaitUntil([&device](double seconds) { device.Tick(seconds); }, done, bounds);
}

bool WaitUntil(app::DeviceFleet& fleet, const std::function<bool()>& done, WaitBounds bounds) {
  return WaitUntil([&fleet](double seconds) { fleet.Frame(seconds); }, done, bounds);
}

bool WaitUntil(Harness& harness, const std::function<bool()>& done, WaitBounds bounds) {
  return WaitUntil(harness.fleet(), done, bounds);
}

}  // namespace support
