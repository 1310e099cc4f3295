#pragma once
// Several devices and an in-memory room service on one manual clock.
//
//   support::Harness harness(2);
//   harness.client(0).ConnectUsingSettings();
//   harness.Advance(0.5);   // frames of 1/60 s on every device; the hub moves before each frame
//
// The devices are the game's own device fleet (app/device_fleet.h), the one the demo and the driver run:
// every device is a real engine::Device with a real NetworkClient whose transport is a memory link to
// the hub, and the hub runs the real rooms::Service. Time moves only in Advance, so a 30-second turn
// takes microseconds and every run with the same calls is the same. Each device's log is kept (see
// LogLines); warnings and errors also go to standard error.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/device_fleet.h"
#include "platform/engine/device.h"
#include "platform/multiplayer/network_client.h"
#include "rooms/memory_transport.h"

namespace spdlog::sinks {
template <typename Mutex>
class ringbuffer_sink;
}

namespace support {

struct HarnessOptions {
  rooms::Settings service;         // limits of the room service
  rooms::memory::HubSettings hub;  // the default link of every device, and the hub's seed
  double frameSeconds = 1.0 / 60.0;
  // Runs for each device once it is made and has its room client: register scenes and templates, add
  // other subsystems.
  std::function<void(engine::Device& device, int index)> setUpDevice;
};

class Harness {
 public:
  explicit Harness(int devices, HarnessOptions options = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  int size() const { return fleet_.size(); }
  engine::Device& device(int index) { return fleet_.device(index); }
  engine::net::NetworkClient& client(int index);
  rooms::memory::Hub& hub() { return *fleet_.hub(); }
  // The devices and their clock, for the game's scripted players.
  app::DeviceFleet& fleet() { return fleet_; }

  // Seconds since the harness was made.
  double now() const { return fleet_.now(); }
  // Runs every device for `seconds` in frames of frameSeconds (the last one shorter if need be).
  void Advance(double seconds);
  // Advances frame by frame until `done` holds, at most `maxSeconds`; whether it came to hold.
  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds = 10.0);

  // Common first steps. Each returns whether it got there within `maxSeconds`.
  // Connects every device that is disconnected and waits until the service has accepted them all.
  bool ConnectAll(double maxSeconds = 5.0);
  // Device 0 joins or creates `room` with `options`, then devices 1 to `devices` - 1 (0: all of them)
  // join it, one by one; connects them first.
  bool MeetInRoom(const std::string& room, const engine::net::RoomOptions& options = {}, int devices = 0,
                  double maxSeconds = 5.0);

  // Latency, jitter and loss of the device's next connections (the timeout comes from its client's
  // disconnect timeout).
  void SetLink(int index, const rooms::memory::LinkSettings& link) { fleet_.SetLink(index, link); }
  // The device's current connection falls silent both ways, as when it freezes or loses its network.
  void CutLink(int index) { fleet_.CutLink(index); }

  // What the device (and its client) logged, oldest first.
  std::vector<std::string> LogLines(int index) const;
  bool Logged(int index, std::string_view text) const;

 private:
  using LogLinesSink = spdlog::sinks::ringbuffer_sink<std::mutex>;

  app::DeviceFleet fleet_;
  std::vector<std::shared_ptr<LogLinesSink>> lines_;
};

}  // namespace support
