#pragma once
// Several devices of the game on one clock, and the room service they meet through: the demo, the
// driver's several devices, the test harness and the benchmarks all run their devices here, so what a
// test has seen is what the demo does.
//
//   app::DeviceFleet fleet;                       // the room service in this process, on the fleet's clock
//   engine::Device& a = fleet.Add(std::move(optionsA));
//   app::SetUpGame(a, {.headless = true});        // the game's own set-up stays the caller's
//   fleet.Advance(2.0);                           // frames of 1/60 s: the service moves, then every device
//
// With the in-process service (an in-memory hub running the real rooms::Service) time moves only in
// Frame, so a 30-second turn takes microseconds and a run with the same calls is the same run. Against a
// running brevanta-rooms (FleetOptions::roomsAddress) the service keeps the wall clock, so Frame holds the
// devices back to it: otherwise a turn clock stamped by the service and the devices' own waits would
// disagree about how long things took.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/device.h"
#include "rooms/memory_transport.h"

namespace app {

struct FleetOptions {
  // HOST:PORT of a running brevanta-rooms; empty: the room service runs in this process.
  std::string roomsAddress;
  // A fleet's directory URL: each device asks it which running brevanta-rooms to connect to.
  std::string directoryUrl;
  // With the in-process service: its limits and seed, and every device's default link and the hub's seed.
  rooms::Settings service;
  rooms::memory::HubSettings hub;
  double frameSeconds = 1.0 / 60.0;
  // For fleets that run on threads of their own in one process (a soak's players): the libraries under the
  // devices keep process-wide state (the font renderer's, for one), so every such fleet moves its devices
  // only while it holds this one lock. Null: the fleet is the only one moving devices in the process.
  std::mutex* tickLock = nullptr;
};

class DeviceFleet {
 public:
  explicit DeviceFleet(FleetOptions options = {});
  // The devices go before the in-process service their links point into.
  ~DeviceFleet();
  DeviceFleet(const DeviceFleet&) = delete;
  DeviceFleet& operator=(const DeviceFleet&) = delete;

  // Makes a device from `options` with a room client that reaches the fleet's room service, and returns
  // it. Scenes, kinds and subsystems are the caller's to add afterwards.
  engine::Device& Add(engine::DeviceOptions options);

  int size() const { return static_cast<int>(devices_.size()); }
  engine::Device& device(int index);
  // Every device, in the order they were added.
  const std::vector<engine::Device*>& devices() const { return pointers_; }
  // The in-process room service; null when the devices use a running one.
  rooms::memory::Hub* hub() { return hub_.get(); }
  double frameSeconds() const { return options_.frameSeconds; }
  // Seconds of the fleet's clock since it was made.
  double now() const { return static_cast<double>(nowMicros_) / 1e6; }

  // One frame of `seconds`: the in-process service delivers what is due, then every device ticks in order.
  void Frame(double seconds);
  void Frame() { Frame(options_.frameSeconds); }
  // The two halves of a frame, for a benchmark that times one device's tick alone. Neither waits for the
  // wall clock.
  void StepService(double seconds);
  void Tick(int index, double seconds);
  // Frames of frameSeconds (the last one shorter if need be) for `seconds`.
  void Advance(double seconds);
  // Frame by frame until `done` holds, at most `maxSeconds`; whether it came to hold.
  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds);

  // With the in-process service: the latency, jitter and loss of the device's next connections (the
  // timeout comes from its client's disconnect timeout), and a cut that silences its current connection
  // both ways, as when it freezes or loses its network.
  void SetLink(int index, const rooms::memory::LinkSettings& link);
  void CutLink(int index);

 private:
  struct Slot;
  static std::int64_t Micros(double seconds);

  FleetOptions options_;
  std::unique_ptr<rooms::memory::Hub> hub_;
  std::int64_t nowMicros_ = 0;
  // When the first frame began on the wall clock, for a fleet that keeps to it.
  std::chrono::steady_clock::time_point wallStart_{};
  bool wallStarted_ = false;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::unique_ptr<engine::Device>> devices_;
  std::vector<engine::Device*> pointers_;
};

}  // namespace app
