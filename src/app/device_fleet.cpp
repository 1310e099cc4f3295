/*
 * Keeps several devices and their room service on one clock, counted in whole microseconds. Add
 * gives each device a network client, wired to the in-memory hub or pointed at an outside service,
 * and Frame moves the service first and then ticks the devices in turn. slots_, pointers_ and
 * devices_ share one index, so they must grow together. Without a hub, Frame also sleeps until the
 * wall clock has caught up.
 */
#include "app/device_fleet.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <thread>

#include "app/memory_link.h"
#include "platform/multiplayer/network_client.h"

namespace app {

struct DeviceFleet::Slot {
  rooms::memory::LinkSettings link;
  std::weak_ptr<rooms::memory::Connection> connection;
};

DeviceFleet::DeviceFleet(FleetOptions options) : options_(std::move(options)) {
  assert(options_.frameSeconds > 0);
  if (options_.roomsAddress.empty() && options_.directoryUrl.empty()) {
    hub_ = std::make_unique<rooms::memory::Hub>(options_.service, options_.hub);
  }
}

DeviceFleet::~DeviceFleet() {
  // The slots must outlive the devices, because the callbacks given to each network client hold
  // raw pointers to them.
  pointers_.clear();
  devices_.clear();
}

engine::Device& DeviceFleet::Add(engine::DeviceOptions options) {
  auto slot = std::make_unique<Slot>();
  slot->link = options_.hub.link;
  auto device = std::make_unique<engine::Device>(std::move(options));
  if (hub_) {
    // The slot lives on the heap, so this pointer stays good when slots_ grows, and the callback
    // reads whatever link SetLink stored last.
    Slot* raw = slot.get();
    device->AddSubsystem(std::make_unique<engine::net::NetworkClient>(
        *device, engine::net::MemoryLinkFactory(
                     *hub_, [raw] { return raw->link; },
                     [raw](const std::shared_ptr<rooms::memory::Connection>& c) { raw->connection = c; })));
  } else {
    // The room client reads the service's address from the profile when it connects.
    if (!options_.roomsAddress.empty()) device->prefs().SetString("rooms_server", options_.roomsAddress);
    engine::net::NetworkClient::Ensure(*device).connectionSettings.directoryUrl = options_.directoryUrl;
  }
  slots_.push_back(std::move(slot));
  pointers_.push_back(device.get());
  devices_.push_back(std::move(device));
  return *devices_.back();
}

engine::Device& DeviceFleet::device(int index) {
  assert(index >= 0 && index < size());
  return *devices_[static_cast<std::size_t>(std::clamp(index, 0, size() - 1))];
}

std::int64_t DeviceFleet::Micros(double seconds) {
  // A frame of 1/60 s becomes 16667 microseconds; the service and the devices both take this
  // rounded step, so their clocks agree.
  return std::llround(seconds * 1e6);
}

void DeviceFleet::StepService(double seconds) {
  nowMicros_ += Micros(seconds);
  if (hub_) hub_->Advance(rooms::Micros(nowMicros_));
}

void DeviceFleet::Tick(int index, double seconds) {
  device(index).Tick(static_cast<double>(Micros(seconds)) / 1e6);
}

void DeviceFleet::Frame(double seconds) {
  if (!hub_ && !wallStarted_) {
    // Dated back by the time already on the fleet's clock, so earlier steps made through
    // StepService are not waited for.
    wallStart_ = std::chrono::steady_clock::now() - std::chrono::microseconds(nowMicros_);
    wallStarted_ = true;
  }
  {
    std::unique_lock<std::mutex> lock;
    if (options_.tickLock) lock = std::unique_lock(*options_.tickLock);
    StepService(seconds);
    for (int i = 0; i < size(); ++i) Tick(i, seconds);
  }
  // The lock is released by now, so other fleets can tick during the sleep; a fleet running late
  // does not sleep until it has caught up.
  if (!hub_) std::this_thread::sleep_until(wallStart_ + std::chrono::microseconds(nowMicros_));
}

void DeviceFleet::Advance(double seconds) {
  const std::int64_t frame = Micros(options_.frameSeconds);
  // One second runs as 59 frames of 16667 and a last one of 16647, exactly 1000000 in all.
  for (std::int64_t left = Micros(seconds); left > 0; left -= frame) {
    Frame(static_cast<double>(std::min(frame, left)) / 1e6);
  }
}

bool DeviceFleet::AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
  const std::int64_t end = nowMicros_ + Micros(maxSeconds);
  while (!done()) {
    if (nowMicros_ >= end) return false;
    Frame();
  }
  return true;
}

void DeviceFleet::SetLink(int index, const rooms::memory::LinkSettings& link) {
  assert(index >= 0 && index < size());
  if (index >= 0 && index < size()) slots_[static_cast<std::size_t>(index)]->link = link;
}

void DeviceFleet::CutLink(int index) {
  assert(index >= 0 && index < size());
  if (index < 0 || index >= size()) return;
  if (auto connection = slots_[static_cast<std::size_t>(index)]->connection.lock()) connection->CutLink();
}

}  // namespace app
