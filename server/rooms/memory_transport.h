// An in-memory transport: a hub that runs a real rooms::Service and client connections that exchange
// byte frames with it, with latency, jitter and loss drawn from a seeded generator and time taken only
// from Advance(now). A test (or the multi-device harness) moves its manual clock and calls Advance; every
// run with the same seed and the same calls delivers the same frames at the same times.
//
// The client end is byte-oriented on purpose: frames in, frames out, plus "connected" and "closed"
// events, the same shape as an ENet client peer, so a client layer can sit on either transport.
//
// Delivery follows ENet's channel rules: the reliable channel is never lost and arrives in sending order
// (jitter only delays it); the unreliable channel is sequenced, so a frame overtaken by a later one is
// dropped, and frames may be lost at the configured rate.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/message.h"
#include "rooms/clock.h"
#include "rooms/service.h"
#include "rooms/settings.h"

namespace rooms::memory {

struct LinkSettings {
  Micros latency{0};             // one way
  Micros jitter{0};              // extra one-way delay, uniform in [0, jitter]
  double unreliable_loss = 0.0;  // share of unreliable frames dropped, 0 to 1
  // How long each end takes to notice a cut link (ENet's peer timeout).
  Micros timeout = std::chrono::seconds(10);
  // The source address the service sees. Empty: one of its own for each connection, as for players on
  // different machines; tests of the per-address limits give several connections the same one.
  std::string address;
};

struct HubSettings {
  LinkSettings link;  // default for every connection
  std::uint64_t seed = 1;
};

namespace internal {
class HubCore;
struct Link;
}  // namespace internal

// The client end of one connection. Owned by the caller; destroying it closes the connection.
class Connection {
 public:
  enum class State { kConnecting, kConnected, kClosed };
  enum class EventKind { kConnected, kFrame, kClosed };
  struct Event {
    EventKind kind = EventKind::kFrame;
    protocol::Channel channel = protocol::Channel::kReliable;
    std::vector<std::uint8_t> frame;                                     // kFrame only
    protocol::DisconnectCause cause = protocol::DisconnectCause::kNone;  // kClosed only
  };

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  State state() const;
  // The id the service knows this connection by.
  PeerId peer() const;

  // Queues a frame for the server, stamped with the hub's current time. False (and nothing sent) unless
  // connected, as with an ENet peer.
  bool Send(protocol::Channel channel, std::span<const std::uint8_t> frame);
  // The next event that has arrived by the hub's last Advance, in arrival order.
  std::optional<Event> Poll();
  // Disconnects: the state is closed at once, the server sees the peer leave one latency later.
  void Close();
  // Both directions fall silent, as when a device freezes or loses its network: nothing more arrives
  // either way, and each end reports the connection lost after the link's timeout (the client end with
  // kTimeout).
  void CutLink();

 private:
  friend class Hub;
  Connection(std::weak_ptr<internal::HubCore> core, std::shared_ptr<internal::Link> link);

  std::weak_ptr<internal::HubCore> core_;
  std::shared_ptr<internal::Link> link_;
};

class Hub {
 public:
  explicit Hub(Settings service_settings = {}, HubSettings hub_settings = {});
  ~Hub();
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // Opens a connection; it becomes connected one round trip later (at an Advance).
  std::unique_ptr<Connection> Open();
  std::unique_ptr<Connection> Open(const LinkSettings& link);

  // Moves time to `now` (never backwards), delivering everything due by then in time order, both ways,
  // and running the service's time-to-live rules at each step.
  void Advance(Micros now);
  Micros now() const;

  Service& service();
  const Service& service() const;

 private:
  std::shared_ptr<internal::HubCore> core_;
};

}  // namespace rooms::memory
