#pragma once
// Class-wide state that belongs to one running copy of the game.
//
// A field that the game treats as "class-wide" (a singleton's `instance`, a name counter) is declared as
//   static inline engine::PerDevice<LevelManager*> instance;
// and reads and writes the value of the device whose code is running. Two devices in one process (the
// test harness, the automation driver with --devices) therefore never see each other's singletons.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

class Device;

namespace detail {

// Type-erased storage of one slot's value inside a device.
struct SlotValueBase {
  virtual ~SlotValueBase() = default;
};
template <class T>
struct SlotValue final : SlotValueBase {
  explicit SlotValue(const T& initial) : value(initial) {}
  T value;
};

// Hands out slot numbers; called once per PerDevice object during static initialisation.
std::size_t AllocateSlotId();

// The device whose code is running on this thread, or null outside any device.
Device* CurrentDevice();
std::vector<std::unique_ptr<SlotValueBase>>& SlotsOf(Device& device);

// Logs that a class-wide value was used outside any device.
void ReportUseOutsideDevice();

}  // namespace detail

// Makes `device` the running device for the lifetime of the scope. Device entry points (Tick, scene
// loads, event injection) open one themselves; tests open one to call game code directly.
class DeviceScope {
 public:
  explicit DeviceScope(Device& device);
  ~DeviceScope();
  DeviceScope(const DeviceScope&) = delete;
  DeviceScope& operator=(const DeviceScope&) = delete;

 private:
  Device* previous_;
};

template <class T>
class PerDevice {
 public:
  PerDevice() : initial_{} {}
  explicit PerDevice(T initial) : initial_(std::move(initial)) {}
  PerDevice(const PerDevice&) = delete;
  PerDevice& operator=(const PerDevice&) = delete;

  // The running device's value; created from the initial value on first use.
  T& Get() const {
    Device* device = detail::CurrentDevice();
    assert(device && "PerDevice read outside a DeviceScope");
    if (!device) [[unlikely]] {
      return Stray();
    }
    return GetFor(*device);
  }
  T& GetFor(Device& device) const {
    auto& slots = detail::SlotsOf(device);
    if (slots.size() <= id_) slots.resize(id_ + 1);
    auto& slot = slots[id_];
    if (!slot) slot = std::make_unique<detail::SlotValue<T>>(initial_);
    return static_cast<detail::SlotValue<T>&>(*slot).value;
  }

  operator T&() const {
    return Get();
  }  // NOLINT(google-explicit-constructor): reads like the field it replaces
  PerDevice& operator=(T value) {
    Get() = std::move(value);
    return *this;
  }
  T& operator->() const requires std::is_pointer_v<T> { return Get(); }

 private:
  // Outside any device there is no value to read or write. The caller gets what a fresh device would
  // see, a copy of the initial value made for this use alone, so what it writes is dropped and no
  // device's state leaks into another's; the first such use of the slot is logged.
  T& Stray() const {
    if (!warned_.test_and_set()) detail::ReportUseOutsideDevice();
    thread_local std::optional<T> stray;
    stray.emplace(initial_);
    return *stray;
  }

  const std::size_t id_ = detail::AllocateSlotId();
  const T initial_;
  mutable std::atomic_flag warned_;
};

}  // namespace engine
