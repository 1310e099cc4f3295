/*
 * Builds a set of devices on one shared fleet clock and drives them through connecting and joining
 * a room. The constructor makes the devices and their log sinks together, so index i names the
 * same device in fleet_ and in lines_. Waiting is done by AdvanceUntil, which moves the fleet's
 * time until a predicate holds or the limit passes; ConnectAll and MeetInRoom are built on it.
 */
#include "support/harness.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cassert>

#include "platform/log.h"

namespace support {
namespace {

app::FleetOptions FleetFor(const HarnessOptions& options) {
  app::FleetOptions fleet;
  fleet.service = options.service;
  fleet.hub = options.hub;
  fleet.frameSeconds = options.frameSeconds;
  return fleet;
}

}  // namespace

Harness::Harness(int devices, HarnessOptions options) : fleet_(FleetFor(options)) {
  assert(devices > 0);
  for (int i = 0; i < devices; ++i) {
    // A ring of 4096 lines: once full, each new line pushes out the oldest, so a long run can lose
    // its early log.
    auto lines = std::make_shared<LogLinesSink>(4096);
    auto errors = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    errors->set_level(spdlog::level::warn);
    auto sink = std::make_shared<spdlog::sinks::dist_sink_mt>(std::vector<spdlog::sink_ptr>{lines, errors});

    engine::DeviceOptions deviceOptions;
    deviceOptions.name = "device" + std::to_string(i);
    // Seeds start at 1, so device 0 gets 1 and device 2 gets 3; they differ between devices but
    // repeat from run to run.
    deviceOptions.seed = static_cast<std::uint64_t>(i) + 1;
    deviceOptions.logger = engine::Logger::CreateWithSink(deviceOptions.name, sink, engine::LogLevel::debug);
    engine::Device& device = fleet_.Add(std::move(deviceOptions));
    lines_.push_back(std::move(lines));
    if (options.setUpDevice) options.setUpDevice(device, i);
  }
}

Harness::~Harness() = default;

engine::net::NetworkClient& Harness::client(int index) {
  engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device(index));
  assert(client != nullptr);
  return *client;
}

void Harness::Advance(double seconds) {
  fleet_.Advance(seconds);
}

bool Harness::AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
  return fleet_.AdvanceUntil(done, maxSeconds);
}

bool Harness::ConnectAll(double maxSeconds) {
  for (int i = 0; i < size(); ++i) {
    // A client already on its way is left alone and only waited for below.
    if (client(i).state() == engine::net::ClientState::kDisconnected) client(i).ConnectUsingSettings();
  }
  return AdvanceUntil(
      [this] {
        for (int i = 0; i < size(); ++i) {
          if (!client(i).isConnectedAndReady()) return false;
        }
        return true;
      },
      maxSeconds);
}

bool Harness::MeetInRoom(const std::string& room, const engine::net::RoomOptions& options, int devices,
                         double maxSeconds) {
  // With 3 devices, asking for 5 gives 3, and 0 or less gives 3 too. ConnectAll still connects the
  // devices that won't join.
  const int count = devices > 0 ? std::min(devices, size()) : size();
  if (!ConnectAll(maxSeconds)) return false;
  for (int i = 0; i < count; ++i) {
    engine::net::NetworkClient& c = client(i);
    // Being in any room counts here; its name isn't compared with `room`.
    if (c.inRoom()) continue;
    const bool asked = i == 0 ? c.JoinOrCreateRoom(room, options) : c.JoinRoom(room);
    const auto settled = [&c] {
      return c.inRoom() || c.state() == engine::net::ClientState::kConnectedToMaster;
    };
    // maxSeconds limits each wait, not the whole call: two devices may use it four times, for
    // connecting, two joins and the final wait.
    if (!asked || !AdvanceUntil(settled, maxSeconds) || !c.inRoom()) return false;
  }
  // Until each of them has seen every other one enter.
  return AdvanceUntil(
      [this, count] {
        for (int i = 0; i < count; ++i) {
          const engine::net::Room* r = client(i).currentRoom();
          // The count must match exactly, so an extra player in the room makes this wait run out.
          if (r == nullptr || r->playerCount() != count) return false;
        }
        return true;
      },
      maxSeconds);
}

std::vector<std::string> Harness::LogLines(int index) const {
  assert(index >= 0 && index < static_cast<int>(lines_.size()));
  return lines_[static_cast<std::size_t>(index)]->last_formatted();
}

bool Harness::Logged(int index, std::string_view text) const {
  // Matches a case-sensitive part of a line, among the kept lines only.
  for (const std::string& line : LogLines(index)) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace support
