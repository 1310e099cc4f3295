/*
 * Carries messages between ENet peers and one Service. Impl is also the Outbox the service writes
 * to: a round waits for datagrams, hands the events of each host to the service, runs its time
 * rules and flushes what Send and Close queued. The service knows a peer by a number, kept in the
 * ENet peer's data pointer and mapped back through peers_. Close takes a peer out of peers_ at
 * once, while closing_ remembers it until a deadline, when an unfinished disconnect is cut short.
 * No state here is locked, so it belongs to one thread.
 */
#include "rooms/enet_server.h"

#include <enet/enet.h>
#include <poll.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <deque>
#include <thread>
#include <unordered_map>

#include "protocol/codec.h"

namespace rooms::enet {

namespace {

using protocol::Channel;

constexpr std::uint32_t kChannels = protocol::kChannelCount;
// Large enough to take a burst from thousands of peers between two polls; the kernel may cap it.
constexpr int kSocketBufferBytes = 8 * 1024 * 1024;
// A peer closed by the server gets this long to take its last messages before it is reset.
constexpr Micros kCloseGrace = std::chrono::seconds(3);

// The pointer holds the number itself and is never dereferenced. ENet reuses peer slots, so only
// the number tells whether a slot still has the same connection; 0 belongs to none, as ids start
// at 1.
PeerId IdOf(const ENetPeer* peer) {
  return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
}
void SetId(ENetPeer* peer, PeerId id) {
  peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}

// ENet wants a minimum and a maximum, and the minimum must not pass the maximum: 10 s gives 5000
// and 10000 ms, 2 s gives 2000 for both. A zero makes ENet use its default, as the retry limit
// does here.
void ApplyTimeout(ENetPeer* peer, Micros timeout) {
  const auto max_ms =
      static_cast<enet_uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
  enet_peer_timeout(peer, 0, std::min<enet_uint32>(5000, max_ms), max_ms);
}

}  // namespace

// service_ is built from clock_ and this object, so clock_ is declared before it. hosts_ and
// peers_ come after it and are destroyed first, which is why the destructor shuts the service down
// explicitly while Send and Close still work.
class Server::Impl final : public Outbox {
 public:
  Impl(const ServerSettings& settings, Settings service_settings)
      : settings_(settings), service_(clock_, *this, std::move(service_settings)) {}

  ~Impl() override {
    service_.Shutdown();
    // Give the goodbyes a moment to leave; nobody waits for answers.
    for (ENetHost* host : hosts_) enet_host_flush(host);
    for (ENetHost* host : hosts_) enet_host_destroy(host);
  }

  bool Bind(std::string& error) {
    if (settings_.hosts < 1 || settings_.peers_per_host < 1 ||
        settings_.peers_per_host > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
      error = "hosts must be at least 1 and peers per host between 1 and 4095";
      return false;
    }
    for (int i = 0; i < settings_.hosts; ++i) {
      ENetAddress address{};
      if (enet_address_set_host(&address, settings_.host.c_str()) != 0) {
        error = "cannot resolve " + settings_.host;
        return false;
      }
      // Port 5055 with three hosts gives 5055, 5056 and 5057; port 0 stays 0, so the kernel picks
      // one for each host.
      const int port = settings_.port == 0 ? 0 : settings_.port + i;
      if (port > 65535) {
        error = "port range passes 65535";
        return false;
      }
      address.port = static_cast<enet_uint16>(port);
      ENetHost* host = enet_host_create(&address, settings_.peers_per_host, kChannels, 0, 0);
      if (host == nullptr) {
        error = "cannot listen on " + settings_.host + ":" + std::to_string(port);
        return false;
      }
      // Results are ignored: a smaller buffer still works, with less room for bursts.
      enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
      enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
      // Recorded at once, so if a later port fails the destructor still destroys this host.
      hosts_.push_back(host);
    }
    return true;
  }

  std::vector<std::uint16_t> ports() const {
    std::vector<std::uint16_t> out;
    for (const ENetHost* host : hosts_) out.push_back(host->address.port);
    return out;
  }

  void Run(std::stop_token stop) {
    spdlog::info("brevanta-rooms listening on {} port(s) from {}:{} ({} peers per port)", hosts_.size(),
                 settings_.host, ports().front(), settings_.peers_per_host);
    Micros next_stats = clock_.Now() + settings_.stats_interval;
    ServiceStats last = service_.stats();
    while (!stop.stop_requested()) {
      Poll();
      if (settings_.stats_interval > Micros::zero() && clock_.Now() >= next_stats) {
        const ServiceStats now = service_.stats();
        // Rates divide by the configured interval, not the measured time: 3000 more frames over 10
        // s print as 300/s. The closed figure is a plain count for the interval.
        const double seconds = std::chrono::duration<double>(settings_.stats_interval).count();
        spdlog::info("peers {} rooms {} actors {} frames in {:.0f}/s messages out {:.0f}/s closed {}",
                     now.peers, now.rooms, now.actors,
                     static_cast<double>(now.frames_received - last.frames_received) / seconds,
                     static_cast<double>(now.messages_sent - last.messages_sent) / seconds,
                     now.peers_closed - last.peers_closed);
        last = now;
        next_stats += settings_.stats_interval;
      }
    }
    spdlog::info("brevanta-rooms stopping");
  }

  // The order matters: the time rules run after the traffic, so they see the frames of this round,
  // and the flush comes last so replies leave now instead of waiting for the next round.
  void Poll() {
    Wait();
    // Let a round's worth of traffic gather (see ServerSettings::min_round).
    const Micros since = clock_.Now() - last_round_;
    // Measured from the start of the previous round's work: with min_round at 1000 us and 300 us
    // gone by, this sleeps 700 us.
    if (since < settings_.min_round) std::this_thread::sleep_for(settings_.min_round - since);
    last_round_ = clock_.Now();
    for (ENetHost* host : hosts_) Drain(host);
    service_.Tick();
    ResetOverdue();
    for (ENetHost* host : hosts_) enet_host_flush(host);
  }

  ServiceStats stats() const { return service_.stats(); }

  // Outbox ----------------------------------------------------------------------------------------

  void Send(PeerId id, const protocol::Message& message) override {
    // A message for a peer that has left or been closed is dropped silently.
    const auto it = peers_.find(id);
    if (it == peers_.end()) return;
    scratch_.clear();
    protocol::EncodeTo(message, scratch_);
    const Channel channel = protocol::ChannelFor(message);
    // ENet copies the bytes, so scratch_ can be reused for the next message.
    ENetPacket* packet = enet_packet_create(scratch_.data(), scratch_.size(),
                                            channel == Channel::kReliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return;
    // ENet owns the packet once it is queued; on failure it is still ours to free.
    if (enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet) != 0)
      enet_packet_destroy(packet);
  }

  void Close(PeerId id, protocol::DisconnectCause cause) override {
    const auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ENetPeer* peer = it->second;
    // Erased first, so later sends and frames for this id are ignored and the disconnect event is
    // not reported back to the service. The id stays in the peer's data for ResetOverdue to
    // compare.
    peers_.erase(it);
    // After what is queued (the DisconnectNotice) has gone; the cause also rides on the disconnect itself.
    enet_peer_disconnect_later(peer, static_cast<enet_uint32>(cause));
    closing_.push_back(Closing{clock_.Now() + kCloseGrace, peer, id});
  }

 private:
  struct Closing {
    Micros deadline;
    ENetPeer* peer;
    PeerId id;
  };

  void Wait() {
    std::vector<pollfd> fds;
    fds.reserve(hosts_.size());
    for (const ENetHost* host : hosts_) fds.push_back(pollfd{host->socket, POLLIN, 0});
    // Cut to whole milliseconds, so 500 us becomes 0; the floor of 1 below keeps the loop from
    // spinning and a negative value from blocking forever. The poll result is not needed, as each
    // host is drained anyway.
    const auto timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(settings_.poll_interval).count();
    ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(1, timeout)));
  }

  void Drain(ENetHost* host) {
    ENetEvent event;
    // Each call hands out one queued event; only with the queue empty does it send and receive again.
    while (enet_host_service(host, &event, 0) > 0) Handle(event);
  }

  void Handle(ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const PeerId id = next_peer_++;
        SetId(event.peer, id);
        ApplyTimeout(event.peer, settings_.peer_timeout);
        // Registered before the service hears of the peer, so anything it sends from inside
        // OnPeerConnected finds its target.
        peers_.emplace(id, event.peer);
        service_.OnPeerConnected(id);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const PeerId id = IdOf(event.peer);
        // Frames still arriving from a peer the service has closed are dropped here.
        if (peers_.contains(id)) service_.OnFrame(id, {event.packet->data, event.packet->dataLength});
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const PeerId id = IdOf(event.peer);
        SetId(event.peer, 0);
        // Erases nothing when the server closed the peer itself, so the service hears only of
        // peers that left or timed out.
        if (peers_.erase(id) > 0) service_.OnPeerDisconnected(id);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  // A closed peer that does not finish disconnecting (it stopped acknowledging, or ignores the
  // disconnect) is dropped without ceremony.
  void ResetOverdue() {
    const Micros now = clock_.Now();
    while (!closing_.empty() && closing_.front().deadline <= now) {
      const Closing closing = closing_.front();
      closing_.pop_front();
      // The slot may already hold a new connection; only reset the one that was closed.
      if (IdOf(closing.peer) == closing.id && closing.peer->state != ENET_PEER_STATE_DISCONNECTED) {
        // A reset raises no disconnect event, so the id is cleared here.
        SetId(closing.peer, 0);
        enet_peer_reset(closing.peer);
      }
    }
  }

  ServerSettings settings_;
  SteadyClock clock_;
  Service service_;
  std::vector<ENetHost*> hosts_;
  std::unordered_map<PeerId, ENetPeer*> peers_;
  // Sorted by deadline without any sorting, because each entry gets the same grace; ResetOverdue
  // can stop at the first one not yet due.
  std::deque<Closing> closing_;
  PeerId next_peer_ = 1;
  Micros last_round_{0};
  std::vector<std::uint8_t> scratch_;
};

std::unique_ptr<Server> Server::Create(const ServerSettings& settings, Settings service_settings,
                                       std::string& error) {
  if (enet_initialize() != 0) {
    error = "cannot initialise ENet";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(settings, std::move(service_settings));
  if (!impl->Bind(error)) return nullptr;
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;
std::vector<std::uint16_t> Server::ports() const {
  return impl_->ports();
}
void Server::Run(std::stop_token stop) {
  impl_->Run(std::move(stop));
}
void Server::Poll() {
  impl_->Poll();
}
ServiceStats Server::stats() const {
  return impl_->stats();
}

}  // namespace rooms::enet
