#pragma once
// The byte-frame transport under the room client: one connection to the service, frames in and out on
// the protocol's two channels, and "connected" and "closed" events. The client knows nothing else of
// the transport, so the same client runs over ENet (EnetLinkFactory) or over an in-memory hub on a
// manual clock (the test harness's memory link).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/multiplayer/client_parameters.h"
#include "protocol/message.h"

namespace engine::net {

class Link {
 public:
  enum class EventKind { kConnected, kFrame, kClosed };
  struct Event {
    EventKind kind = EventKind::kFrame;
    rooms::protocol::Channel channel = rooms::protocol::Channel::kReliable;
    std::vector<std::uint8_t> frame;                                                   // kFrame only
    rooms::protocol::DisconnectCause cause = rooms::protocol::DisconnectCause::kNone;  // kClosed only
  };

  virtual ~Link() = default;

  // Starts connecting; kConnected or kClosed follows from Poll. False when it cannot even start.
  virtual bool Connect() = 0;
  // False (nothing sent) unless connected.
  virtual bool Send(rooms::protocol::Channel channel, std::span<const std::uint8_t> frame) = 0;
  // The next event that has arrived, without waiting.
  virtual std::optional<Event> Poll() = 0;
  // Hands what is queued to the network now instead of at the next Poll.
  virtual void Flush() {}
  // Disconnects gracefully; no event follows.
  virtual void Close() = 0;
  // The transport's clock. Round trips, and with them the estimate of the service's clock, are
  // measured on it, so a link on a manual clock gives estimates on that clock.
  virtual std::chrono::microseconds Now() const = 0;
};

// What a link is made for: the stored address and the client parameters, already mapped.
struct LinkRequest {
  std::string serverAddress;
  std::chrono::milliseconds disconnectTimeout{10000};
  EnetPeerTimeouts enetTimeouts;
  std::shared_ptr<Logger> log;  // the client's logger, for the transport's own failures
};

using LinkFactory = std::function<std::unique_ptr<Link>(const LinkRequest& request)>;

}  // namespace engine::net
