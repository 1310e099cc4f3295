#include "platform/engine/per_device.h"

#include <atomic>

#include "platform/engine/device.h"
#include "platform/engine/internal/misuse.h"

namespace engine {
namespace detail {
namespace {

// The per-device slot registry: the one piece of process-wide mutable state the engine allows. The
// counter only ever hands out new slot numbers, and the running device is per thread, so nothing here
// carries game state between devices.
std::atomic<std::size_t> nextSlotId{0};
thread_local Device* runningDevice = nullptr;

}  // namespace

std::size_t AllocateSlotId() {
  return nextSlotId.fetch_add(1);
}

Device* CurrentDevice() {
  return runningDevice;
}

std::vector<std::unique_ptr<SlotValueBase>>& SlotsOf(Device& device) {
  return device.slots();
}

void ReportUseOutsideDevice() {
  ReportMisuse(
      "a class-wide value was used outside any device; it reads as its initial value and writes are "
      "dropped");
}

}  // namespace detail

DeviceScope::DeviceScope(Device& device) : previous_(detail::runningDevice) {
  detail::runningDevice = &device;
}

DeviceScope::~DeviceScope() {
  detail::runningDevice = previous_;
}

}  // namespace engine
