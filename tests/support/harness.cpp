#include "support/harness.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/log.h"
#include "app/memory_link.h"

namespace support {

struct Harness::Slot {
  rooms::memory::LinkSettings link;
  std::weak_ptr<rooms::memory::Connection> connection;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines;
};

Harness::Harness(int devices, HarnessOptions options)
    : options_(std::move(options)),
      hub_(std::make_unique<rooms::memory::Hub>(options_.service, options_.hub)) {
  assert(devices > 0);
  for (int i = 0; i < devices; ++i) {
    auto slot = std::make_unique<Slot>();
    slot->link = options_.hub.link;
    slot->lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096);
    auto errors = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    errors->set_level(spdlog::level::warn);
    auto sink =
        std::make_shared<spdlog::sinks::dist_sink_mt>(std::vector<spdlog::sink_ptr>{slot->lines, errors});

    engine::DeviceOptions deviceOptions;
    deviceOptions.name = "device" + std::to_string(i);
    deviceOptions.seed = static_cast<std::uint64_t>(i) + 1;
    deviceOptions.logger = engine::Logger::CreateWithSink(deviceOptions.name, sink, engine::LogLevel::debug);
    auto device = std::make_unique<engine::Device>(std::move(deviceOptions));

    Slot* raw = slot.get();
    device->AddSubsystem(std::make_unique<engine::net::NetworkClient>(
        *device, engine::net::MemoryLinkFactory(
                     *hub_, [raw] { return raw->link; },
                     [raw](const std::shared_ptr<rooms::memory::Connection>& c) { raw->connection = c; })));
    if (options_.setUpDevice) options_.setUpDevice(*device, i);
    slots_.push_back(std::move(slot));
    devices_.push_back(std::move(device));
  }
}

// Devices go before the hub they are linked to.
Harness::~Harness() {
  devices_.clear();
}

engine::Device& Harness::device(int index) {
  assert(index >= 0 && index < size());
  return *devices_[static_cast<std::size_t>(index)];
}

engine::net::NetworkClient& Harness::client(int index) {
  engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device(index));
  assert(client != nullptr);
  return *client;
}

double Harness::now() const {
  return static_cast<double>(nowMicros_) / 1e6;
}

void Harness::Frame(std::int64_t micros) {
  nowMicros_ += micros;
  hub_->Advance(rooms::Micros(nowMicros_));
  for (auto& device : devices_) device->Tick(static_cast<double>(micros) / 1e6);
}

void Harness::Advance(double seconds) {
  const auto frame = static_cast<std::int64_t>(std::llround(options_.frameSeconds * 1e6));
  assert(frame > 0);
  std::int64_t left = std::llround(seconds * 1e6);
  while (left > 0) {
    const std::int64_t step = std::min(frame, left);
    Frame(step);
    left -= step;
  }
}

bool Harness::AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
  const auto frame = static_cast<std::int64_t>(std::llround(options_.frameSeconds * 1e6));
  const std::int64_t end = nowMicros_ + std::llround(maxSeconds * 1e6);
  while (!done()) {
    if (nowMicros_ >= end) return false;
    Frame(frame);
  }
  return true;
}

bool Harness::ConnectAll(double maxSeconds) {
  for (int i = 0; i < size(); ++i) {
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
  const int count = devices > 0 ? std::min(devices, size()) : size();
  if (!ConnectAll(maxSeconds)) return false;
  for (int i = 0; i < count; ++i) {
    engine::net::NetworkClient& c = client(i);
    if (c.inRoom()) continue;
    const bool asked = i == 0 ? c.JoinOrCreateRoom(room, options) : c.JoinRoom(room);
    const auto settled = [&c] {
      return c.inRoom() || c.state() == engine::net::ClientState::kConnectedToMaster;
    };
    if (!asked || !AdvanceUntil(settled, maxSeconds) || !c.inRoom()) return false;
  }
  // Until each of them has seen every other one enter.
  return AdvanceUntil(
      [this, count] {
        for (int i = 0; i < count; ++i) {
          const engine::net::Room* r = client(i).currentRoom();
          if (r == nullptr || r->playerCount() != count) return false;
        }
        return true;
      },
      maxSeconds);
}

void Harness::SetLink(int index, const rooms::memory::LinkSettings& link) {
  assert(index >= 0 && index < size());
  slots_[static_cast<std::size_t>(index)]->link = link;
}

void Harness::CutLink(int index) {
  assert(index >= 0 && index < size());
  if (auto connection = slots_[static_cast<std::size_t>(index)]->connection.lock()) connection->CutLink();
}

std::vector<std::string> Harness::LogLines(int index) const {
  assert(index >= 0 && index < size());
  return slots_[static_cast<std::size_t>(index)]->lines->last_formatted();
}

bool Harness::Logged(int index, std::string_view text) const {
  for (const std::string& line : LogLines(index)) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace support
