// A client-side ENet host holding any number of connections to room servers (one in a test, thousands
// in the load tool). Byte-oriented: frames in, frames out, connected and closed. A connection first
// fetches the server's handshake cookie (protocol/handshake.h) and then makes ENet's connection request
// with it; servers that hand out no cookies are not reached.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "protocol/message.h"
#include "transport/endpoint.h"

namespace rooms::transport {

using Micros = std::chrono::microseconds;

class ClientHost {
 public:
  using ConnectionId = std::uint64_t;
  enum class EventKind { kConnected, kFrame, kClosed };
  struct Event {
    EventKind kind = EventKind::kFrame;
    ConnectionId connection = 0;
    protocol::Channel channel = protocol::Channel::kReliable;
    std::span<const std::uint8_t> frame;  // kFrame only; valid during the callback
    protocol::DisconnectCause cause = protocol::DisconnectCause::kNone;  // kClosed only
  };

  // Up to 4095 connections per host. `source` binds the host's socket to that local address (a load
  // test spreading its clients over loopback addresses); empty: any.
  static std::unique_ptr<ClientHost> Create(std::size_t max_connections, std::string& error,
                                            const std::string& source = {});
  ~ClientHost();
  ClientHost(const ClientHost&) = delete;
  ClientHost& operator=(const ClientHost&) = delete;

  // Starts connecting; kConnected or kClosed (kConnectFailed) follows from Service. The timeout is how
  // long an unanswering server is waited for, then and later.
  std::optional<ConnectionId> Connect(const Endpoint& server, Micros timeout = std::chrono::seconds(10));
  // ENet's own peer timeout triple (enet_peer_timeout): the reliable-resend attempt limit (zero keeps
  // ENet's default), and the minimum and maximum time an unanswered peer is waited for. Besides ENet's
  // own rule, a connection that has heard nothing from the server for `maximum` (while connecting:
  // since Connect) is closed by Service at that time (kTimeout; kConnectFailed while connecting).
  struct PeerTimeouts {
    std::uint32_t limit = 0;
    Micros minimum = std::chrono::seconds(5);
    Micros maximum = std::chrono::seconds(10);
  };
  std::optional<ConnectionId> Connect(const Endpoint& server, const PeerTimeouts& timeouts);
  bool Send(ConnectionId connection, protocol::Channel channel, std::span<const std::uint8_t> frame);
  // Graceful; no event follows for this connection.
  void Disconnect(ConnectionId connection);

  // Handles what has arrived, waiting up to `timeout` for the first event. Returns how many there were.
  std::size_t Service(Micros timeout, const std::function<void(const Event&)>& on_event);
  // Sends what is queued now instead of at the next Service.
  void Flush();
  // The UDP socket, so one thread can poll several hosts.
  int socket() const;

 private:
  class Impl;
  explicit ClientHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rooms::transport
