#include "transport/enet_client.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "protocol/codec.h"

namespace rooms::transport {

namespace {

using protocol::Channel;
using protocol::DisconnectCause;

std::optional<DisconnectCause> ServerCause(enet_uint32 data) {
  if (data > 0xff || !protocol::IsServerCause(static_cast<DisconnectCause>(data))) return std::nullopt;
  return static_cast<DisconnectCause>(data);
}

// What one connection may have waiting between two Service calls: a room-entry event and the stream
// updates of a second or so, many times over.
constexpr std::size_t kMaxWaitingData = 1024 * 1024;

struct PeerState {
  ClientHost::ConnectionId id = 0;
  bool connected = false;
  // On ENet's clock: when the server was last heard from (when the connection was asked for, until it
  // answers). ENet itself notes only acknowledgements (lastReceiveTime), so events count as well.
  enet_uint32 heard = 0;
  enet_uint32 allowed_silence = 0;  // ms without a word from the server before it counts as lost
};

}  // namespace

class ClientHost::Impl {
 public:
  ~Impl() {
    if (host_ != nullptr) enet_host_destroy(host_);
  }

  bool Create(std::size_t max_connections, std::string& error, const std::string& source) {
    if (enet_initialize() != 0) {
      error = "cannot initialise ENet";
      return false;
    }
    ENetAddress bound{};
    if (!source.empty() && enet_address_set_host_ip(&bound, source.c_str()) != 0) {
      error = "cannot bind to " + source;
      return false;
    }
    host_ = enet_host_create(source.empty() ? nullptr : &bound,
                             std::clamp<std::size_t>(max_connections, 1, ENET_PROTOCOL_MAXIMUM_PEER_ID),
                             protocol::kChannelCount, 0, 0);
    if (host_ == nullptr) {
      error = "cannot create an ENet client host";
      return false;
    }
    // Nothing the server sends is larger than a client decodes; ENet's own cap is 32 MiB, which a
    // hostile server (or anyone able to spoof one) could make the client buffer.
    host_->maximumPacketSize = protocol::Limits{}.max_message_bytes;
    host_->maximumWaitingData = kMaxWaitingData;
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 8 * 1024 * 1024);
    return true;
  }

  std::optional<ConnectionId> Connect(const Endpoint& server, const ClientHost::PeerTimeouts& timeouts) {
    ENetAddress address{};
    if (enet_address_set_host(&address, server.host.c_str()) != 0) return std::nullopt;
    address.port = server.port;
    ENetPeer* peer = enet_host_connect(host_, &address, protocol::kChannelCount, 0);
    if (peer == nullptr) return std::nullopt;
    auto ms = [](Micros t) {
      return static_cast<enet_uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
    };
    const enet_uint32 max_ms = ms(timeouts.maximum);
    enet_peer_timeout(peer, timeouts.limit, std::min(ms(timeouts.minimum), max_ms), max_ms);
    const ConnectionId id = next_id_++;
    peers_.emplace(id, peer);
    states_[peer] = PeerState{id, false, enet_time_get(), max_ms};
    return id;
  }

  bool Send(ConnectionId id, Channel channel, std::span<const std::uint8_t> frame) {
    const auto it = peers_.find(id);
    if (it == peers_.end() || it->second->state != ENET_PEER_STATE_CONNECTED) return false;
    // Without the fragment flag ENet sends an unreliable packet longer than the MTU (a stream batch of
    // many poses) as reliable fragments: resent when lost, late instead of dropped.
    ENetPacket* packet = enet_packet_create(
        frame.data(), frame.size(),
        channel == Channel::kReliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (packet == nullptr) return false;
    if (enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet) != 0) {
      enet_packet_destroy(packet);
      return false;
    }
    return true;
  }

  void Disconnect(ConnectionId id) {
    const auto it = peers_.find(id);
    if (it == peers_.end()) return;
    states_.erase(it->second);
    enet_peer_disconnect(it->second, 0);
    peers_.erase(it);
  }

  std::size_t Service(Micros timeout, const std::function<void(const Event&)>& on_event) {
    std::size_t handled = 0;
    auto wait =
        static_cast<enet_uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
    ENetEvent event;
    while (enet_host_service(host_, &event, wait) > 0) {
      wait = 0;
      ++handled;
      const auto state = states_.find(event.peer);
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
          if (state == states_.end()) break;
          state->second.connected = true;
          state->second.heard = enet_time_get();
          on_event(
              Event{EventKind::kConnected, state->second.id, Channel::kReliable, {}, DisconnectCause::kNone});
          break;
        case ENET_EVENT_TYPE_RECEIVE:
          if (state != states_.end()) {
            state->second.heard = enet_time_get();
            on_event(Event{EventKind::kFrame,
                           state->second.id,
                           static_cast<Channel>(event.channelID),
                           {event.packet->data, event.packet->dataLength},
                           DisconnectCause::kNone});
          }
          enet_packet_destroy(event.packet);
          break;
        case ENET_EVENT_TYPE_DISCONNECT: {
          if (state == states_.end()) break;  // one we closed ourselves
          // The server puts its cause in the disconnect; none (or one no server sends: the data is
          // outside input) means the link was lost.
          DisconnectCause cause = ServerCause(event.data)
                                      .value_or(state->second.connected ? DisconnectCause::kTimeout
                                                                        : DisconnectCause::kConnectFailed);
          const ConnectionId id = state->second.id;
          states_.erase(state);
          peers_.erase(id);
          on_event(Event{EventKind::kClosed, id, Channel::kReliable, {}, cause});
          break;
        }
        case ENET_EVENT_TYPE_NONE:
          break;
      }
    }
    return handled + CloseSilent(on_event);
  }

  // ENet alone gives up on a silent server only when it checks its oldest unacknowledged command, and it
  // checks at resend times that double each round: the end comes up to twice the timeout late, or early
  // when its resend limit is reached first. Whatever is in flight, ENet's own keepalive (a reliable
  // ping every half second on an idle link) makes a live server answer, so a connection that has heard
  // nothing for the whole timeout is lost, and is ended here on time.
  std::size_t CloseSilent(const std::function<void(const Event&)>& on_event) {
    const enet_uint32 now = enet_time_get();
    std::vector<ENetPeer*> silent;
    for (auto& [peer, state] : states_) {
      // Zero: no acknowledgement yet (ENet's clock is not zero-based, so zero is never a real time).
      if (state.connected && peer->lastReceiveTime != 0 &&
          ENET_TIME_LESS(state.heard, peer->lastReceiveTime)) {
        state.heard = peer->lastReceiveTime;
      }
      if (ENET_TIME_DIFFERENCE(now, state.heard) >= state.allowed_silence) silent.push_back(peer);
    }
    for (ENetPeer* peer : silent) {
      const auto state = states_.find(peer);
      const PeerState closed = state->second;
      states_.erase(state);
      peers_.erase(closed.id);
      // Tells a server that is only slow, and frees the slot at once.
      enet_peer_disconnect_now(peer, 0);
      on_event(Event{EventKind::kClosed,
                     closed.id,
                     Channel::kReliable,
                     {},
                     closed.connected ? DisconnectCause::kTimeout : DisconnectCause::kConnectFailed});
    }
    return silent.size();
  }

  void Flush() { enet_host_flush(host_); }
  int socket() const { return host_->socket; }

 private:
  ENetHost* host_ = nullptr;
  std::unordered_map<ConnectionId, ENetPeer*> peers_;
  std::unordered_map<ENetPeer*, PeerState> states_;
  ConnectionId next_id_ = 1;
};

std::unique_ptr<ClientHost> ClientHost::Create(std::size_t max_connections, std::string& error,
                                               const std::string& source) {
  auto impl = std::make_unique<Impl>();
  if (!impl->Create(max_connections, error, source)) return nullptr;
  return std::unique_ptr<ClientHost>(new ClientHost(std::move(impl)));
}

ClientHost::ClientHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ClientHost::~ClientHost() = default;

std::optional<ClientHost::ConnectionId> ClientHost::Connect(const Endpoint& server, Micros timeout) {
  return impl_->Connect(server, PeerTimeouts{0, std::min<Micros>(std::chrono::seconds(5), timeout), timeout});
}

std::optional<ClientHost::ConnectionId> ClientHost::Connect(const Endpoint& server,
                                                            const PeerTimeouts& timeouts) {
  return impl_->Connect(server, timeouts);
}
bool ClientHost::Send(ConnectionId connection, protocol::Channel channel,
                      std::span<const std::uint8_t> frame) {
  return impl_->Send(connection, channel, frame);
}
void ClientHost::Disconnect(ConnectionId connection) {
  impl_->Disconnect(connection);
}
std::size_t ClientHost::Service(Micros timeout, const std::function<void(const Event&)>& on_event) {
  return impl_->Service(timeout, on_event);
}
void ClientHost::Flush() {
  impl_->Flush();
}
int ClientHost::socket() const {
  return impl_->socket();
}

}  // namespace rooms::transport
