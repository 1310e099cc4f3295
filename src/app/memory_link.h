#pragma once
// The room client's transport over the in-memory room hub: frames go through rooms::memory::Hub, on
// the hub's manual clock, with the link's latency, jitter and loss. Small on purpose, so that an app
// hosting several devices in one process can use it as well as the test harness.

#include <functional>
#include <memory>

#include "platform/multiplayer/link.h"
#include "rooms/memory_transport.h"

namespace engine::net {

class MemoryLink final : public Link {
 public:
  using OpenedCallback = std::function<void(const std::shared_ptr<rooms::memory::Connection>&)>;

  // `hub` must outlive the link. `settings.timeout` is how long each end takes to notice a cut link.
  // `opened` (optional) sees the hub connection when Connect opens it.
  MemoryLink(rooms::memory::Hub& hub, rooms::memory::LinkSettings settings, OpenedCallback opened = nullptr);
  ~MemoryLink() override;

  bool Connect() override;
  bool Send(rooms::protocol::Channel channel, std::span<const std::uint8_t> frame) override;
  std::optional<Event> Poll() override;
  void Close() override;
  std::chrono::microseconds Now() const override;

  // The hub connection while connected; tests cut it to play a device that stops answering.
  const std::shared_ptr<rooms::memory::Connection>& connection() const { return connection_; }

 private:
  rooms::memory::Hub& hub_;
  rooms::memory::LinkSettings settings_;
  OpenedCallback opened_;
  std::shared_ptr<rooms::memory::Connection> connection_;
};

// Links for a NetworkClient over `hub`. `settings` gives the latency, jitter and loss of each new
// link; its timeout is replaced by the client's disconnect timeout. `opened` (optional) sees each new
// hub connection.
LinkFactory MemoryLinkFactory(rooms::memory::Hub& hub, std::function<rooms::memory::LinkSettings()> settings,
                              MemoryLink::OpenedCallback opened = nullptr);

}  // namespace engine::net
