#include "transport/enet_client.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "protocol/codec.h"
#include "protocol/handshake.h"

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

// How long a server's cookie is used for further connections: well inside the time the server accepts
// it (at least 30 s), so a connection asked for at the end of it still completes its handshake.
constexpr enet_uint32 kCookieReuseMs = 10000;
// The first hello is resent after this long, then after twice as long each time, up to the longest.
constexpr enet_uint32 kFirstHelloResendMs = 250;
constexpr enet_uint32 kLongestHelloResendMs = 1000;
// A refused cookie (the server restarted with a new key, or the cookie went stale) is fetched anew this
// many times per connection before the connection fails.
constexpr int kCookieRefusals = 2;

std::uint64_t KeyOf(const ENetAddress& address) {
  return (static_cast<std::uint64_t>(address.host) << 16) | address.port;
}

// A connection on its way: waiting for the server's cookie, then in ENet's handshake.
struct Dial {
  ENetAddress server{};
  ClientHost::PeerTimeouts timeouts;
  enet_uint32 started = 0;  // ENet's clock, when Connect was called
  int refusals = 0;
};

struct PeerState {
  ClientHost::ConnectionId id = 0;
  Dial dial;
  bool connected = false;
  // On ENet's clock: when the server was last heard from (when the connection was asked for, until it
  // answers). ENet itself notes only acknowledgements (lastReceiveTime), so events count as well.
  enet_uint32 heard = 0;
  enet_uint32 allowed_silence = 0;  // ms without a word from the server before it counts as lost
};

enet_uint32 Millis(Micros t) {
  return static_cast<enet_uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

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
    host_->intercept = &Intercept;
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 8 * 1024 * 1024);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 8 * 1024 * 1024);
    return true;
  }

  // The server is asked for its cookie first (protocol/handshake.h), unless one it gave lately is at hand;
  // ENet's own connection request follows with the cookie as its data.
  std::optional<ConnectionId> Connect(const Endpoint& server, const ClientHost::PeerTimeouts& timeouts) {
    ENetAddress address{};
    if (enet_address_set_host(&address, server.host.c_str()) != 0) return std::nullopt;
    address.port = server.port;
    const Dial dial{address, timeouts, enet_time_get()};
    const ConnectionId id = next_id_;
    if (const auto cookie = FreshCookie(address)) {
      if (!Open(id, dial, *cookie)) return std::nullopt;
    } else {
      dialing_.emplace(id, dial);
      Ask(address);
    }
    ++next_id_;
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
    if (dialing_.erase(id) > 0) return;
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
    AskAgain();
    Impl* const outer = current_;
    current_ = this;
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
          if (!state->second.connected && event.data == protocol::handshake::kCookieRefused &&
              state->second.dial.refusals < kCookieRefusals) {
            // Asked again, on the same connection and within the same time allowed.
            Dial dial = state->second.dial;
            ++dial.refusals;
            cookies_.erase(KeyOf(dial.server));
            peers_.erase(state->second.id);
            dialing_.emplace(state->second.id, dial);
            states_.erase(state);
            Ask(dial.server);
            --handled;
            break;
          }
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
    current_ = outer;
    return handled + CloseUnanswered(on_event) + CloseSilent(on_event);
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
  struct Asking {
    ENetAddress server{};
    enet_uint32 next = 0;  // when the hello is sent again
    enet_uint32 interval = 0;
  };
  struct Cookie {
    std::uint32_t value = 0;
    enet_uint32 received = 0;
  };

  // ENet's intercept hook takes no context: Service names the host it runs here while it receives.
  static thread_local Impl* current_;

  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* /*event*/) {
    Impl* const impl = current_;
    if (impl == nullptr || impl->host_ != host) return 0;
    const auto cookie = protocol::handshake::DecodeCookie({host->receivedData, host->receivedDataLength});
    if (!cookie) return 0;
    impl->OnCookie(host->receivedAddress, *cookie);
    return 1;
  }

  std::optional<std::uint32_t> FreshCookie(const ENetAddress& server) const {
    const auto it = cookies_.find(KeyOf(server));
    if (it == cookies_.end() || ENET_TIME_DIFFERENCE(enet_time_get(), it->second.received) >= kCookieReuseMs)
      return std::nullopt;
    return it->second.value;
  }

  // Sends a hello unless one is out to that server already.
  void Ask(const ENetAddress& server) {
    const auto [it, fresh] = asking_.try_emplace(KeyOf(server), Asking{server, 0, kFirstHelloResendMs});
    if (fresh) SendHello(it->second);
  }
  void SendHello(Asking& asking) {
    static const auto kHello = protocol::handshake::EncodeHello();
    ENetBuffer buffer{const_cast<std::uint8_t*>(kHello.data()), kHello.size()};
    enet_socket_send(host_->socket, &asking.server, &buffer, 1);
    asking.next = enet_time_get() + asking.interval;
  }
  void AskAgain() {
    const enet_uint32 now = enet_time_get();
    for (auto& [key, asking] : asking_) {
      if (!ENET_TIME_GREATER_EQUAL(now, asking.next)) continue;
      asking.interval = std::min(asking.interval * 2, kLongestHelloResendMs);
      SendHello(asking);
    }
  }

  // Called from within ENet's receiving: the connection requests it queues go out in the same round.
  void OnCookie(const ENetAddress& from, std::uint32_t cookie) {
    const std::uint64_t key = KeyOf(from);
    // Only a server this host asked; anyone else's cookie is noise.
    if (asking_.erase(key) == 0) return;
    cookies_[key] = Cookie{cookie, enet_time_get()};
    for (auto it = dialing_.begin(); it != dialing_.end();) {
      if (KeyOf(it->second.server) != key) {
        ++it;
        continue;
      }
      if (!Open(it->first, it->second, cookie)) unopened_.push_back(it->first);
      it = dialing_.erase(it);
    }
  }

  bool Open(ConnectionId id, const Dial& dial, std::uint32_t cookie) {
    ENetPeer* peer = enet_host_connect(host_, &dial.server, protocol::kChannelCount, cookie);
    if (peer == nullptr) return false;
    const enet_uint32 max_ms = Millis(dial.timeouts.maximum);
    enet_peer_timeout(peer, dial.timeouts.limit, std::min(Millis(dial.timeouts.minimum), max_ms), max_ms);
    peers_.emplace(id, peer);
    states_[peer] = PeerState{id, dial, false, dial.started, max_ms};
    return true;
  }

  // Connections that never got their cookie within their time, or found no free slot once they had it.
  std::size_t CloseUnanswered(const std::function<void(const Event&)>& on_event) {
    std::vector<ConnectionId> failed;
    failed.swap(unopened_);
    const enet_uint32 now = enet_time_get();
    for (auto it = dialing_.begin(); it != dialing_.end();) {
      if (ENET_TIME_DIFFERENCE(now, it->second.started) < Millis(it->second.timeouts.maximum)) {
        ++it;
        continue;
      }
      failed.push_back(it->first);
      it = dialing_.erase(it);
    }
    if (dialing_.empty()) asking_.clear();
    for (const ConnectionId id : failed) {
      on_event(Event{EventKind::kClosed, id, Channel::kReliable, {}, DisconnectCause::kConnectFailed});
    }
    return failed.size();
  }

  ENetHost* host_ = nullptr;
  std::unordered_map<ConnectionId, Dial> dialing_;     // waiting for their server's cookie
  std::unordered_map<std::uint64_t, Asking> asking_;   // servers a hello is out to, by address
  std::unordered_map<std::uint64_t, Cookie> cookies_;  // the last each server gave, by address
  std::vector<ConnectionId> unopened_;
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

thread_local ClientHost::Impl* ClientHost::Impl::current_ = nullptr;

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
