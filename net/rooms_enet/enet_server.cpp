#include "rooms_enet/enet_server.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "protocol/codec.h"
#include "rooms_enet/internal/cookie_jar.h"
#include "rooms_enet/internal/enet_gate.h"

namespace rooms::enet {

namespace {

using protocol::Channel;
using protocol::DisconnectCause;

constexpr std::uint32_t kChannels = protocol::kChannelCount;
// Large enough to take a burst from thousands of peers between two rounds; the kernel may cap it.
constexpr int kSocketBufferBytes = 8 * 1024 * 1024;
// A peer closed by the server gets this long to take its last messages before it is reset.
constexpr Micros kCloseGrace = std::chrono::seconds(3);
// How long a stopping server waits for its peers to acknowledge the disconnect.
constexpr Micros kShutdownGrace = std::chrono::milliseconds(300);
// ENet rounds one pass of a host thread runs while datagrams keep arriving, before it yields to the
// service's answers.
constexpr int kMaxRoundsPerPass = 8;
// Peer ids carry their host's index in the top bits, so each host thread makes ids on its own.
constexpr int kHostShift = 48;
// What one peer may have waiting in ENet between two rounds, reassembly buffers included (ENet's own
// default is 32 MiB). A match's burst is a few kilobytes.
constexpr std::size_t kMaxWaitingData = 64 * 1024;
// How often the gate recounts half-open peers, and established peers are checked for silence.
constexpr Micros kGateSweep = std::chrono::milliseconds(50);
// Newcomers a full host holds past its capacity while the service picks who makes way for each (see
// Service::OnPeerConnectedToFullHost). Every verdict closes one connection, so past capacity a host
// holds at most this many, for about one round of the service thread.
constexpr std::size_t kMakeWayBacklog = 256;

// ENet's intercept hook takes no context: each host thread names its gate here once, as it starts.
thread_local internal::Gate* current_gate = nullptr;

int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* /*event*/) {
  return current_gate == nullptr || current_gate->Admit(*host) ? 0 : 1;
}

std::string HostText(enet_uint32 host) {
  ENetAddress address{host, 0};
  char text[64] = {};
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return std::to_string(host);
  return text;
}

PeerId IdOf(const ENetPeer* peer) {
  return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
}
void SetId(ENetPeer* peer, PeerId id) {
  peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}
std::size_t HostOf(PeerId id) {
  return static_cast<std::size_t>(id >> kHostShift);
}

void ApplyTimeout(ENetPeer* peer, Micros timeout) {
  const auto max_ms =
      static_cast<enet_uint32>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
  enet_peer_timeout(peer, 0, std::min<enet_uint32>(5000, max_ms), max_ms);
}

int PollMillis(Micros interval) {
  return static_cast<int>(
      std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(interval).count()));
}

// A counter the other thread can wait on with poll().
class Wakeup {
 public:
  Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Wakeup() {
    if (fd_ >= 0) ::close(fd_);
  }
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
  }
  void Clear() const {
    std::uint64_t value = 0;
    [[maybe_unused]] const auto read = ::read(fd_, &value, sizeof value);
  }

 private:
  int fd_;
};

// What a host thread hands to the service thread. Received packets change hands; the service side
// destroys them.
struct Inbound {
  enum Kind : std::uint8_t { kConnected, kFrame, kOversized, kDisconnected } kind;
  PeerId peer;
  ENetPacket* packet = nullptr;
  enet_uint32 address = 0;  // kConnected: the peer's source address
  bool host_full = false;   // kConnected: it came past the host's capacity
};

// What the service thread hands to a host thread: a packet to send, or a peer to close.
struct Outbound {
  PeerId peer;
  ENetPacket* packet = nullptr;  // null: close with `cause`
  Channel channel = Channel::kReliable;
  DisconnectCause cause = DisconnectCause::kNone;
};

}  // namespace

// The service runs on the thread that calls Run. Every ENet host runs on a thread of its own: ENet and
// the kernel's UDP path cost far more per message than the service does, so this is what spreads a
// busy server over cores. The two sides meet only in the two mutex-guarded batches below.
class Server::Impl final : public Outbox {
 public:
  Impl(const ServerSettings& settings, Settings service_settings, Fleet* fleet)
      : settings_(settings),
        max_frame_bytes_(service_settings.limits.max_message_bytes),
        max_event_bytes_(service_settings.client_limits.max_message_bytes),
        service_(clock_, *this, std::move(service_settings), fleet) {}

  ~Impl() override {
    // Tell every peer, hand the goodbyes to the host threads, and let them send before they stop.
    service_.Shutdown();
    Deliver();
    Drop(inbound_);
    for (auto& host : hosts_) {
      host->stop.store(true);
      host->wakeup.Signal();
    }
    for (auto& host : hosts_) {
      if (host->thread.joinable()) host->thread.join();
      Drop(host->outbound);
      enet_host_destroy(host->enet);
    }
  }

  bool Bind(std::string& error) {
    const bool chosen = settings_.hosts == 0;
    if (chosen) settings_.hosts = DefaultHosts();
    if (settings_.hosts < 1 || settings_.peers_per_host < 1 ||
        settings_.peers_per_host > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
      error = "hosts must be at least 1 and peers per host between 1 and 4095";
      return false;
    }
    if (!service_wakeup_.valid()) {
      error = "cannot create an eventfd";
      return false;
    }
    const std::optional<CookieKey> key = settings_.cookie_key ? settings_.cookie_key : RandomCookieKey();
    if (!key) {
      error = "cannot read the system's random source for the handshake key";
      return false;
    }
    cookies_.emplace(*key);
    for (int i = 0; i < settings_.hosts; ++i) {
      ENetAddress address{};
      if (enet_address_set_host(&address, settings_.host.c_str()) != 0) {
        error = "cannot resolve " + settings_.host;
        return false;
      }
      const int port = settings_.port == 0 ? 0 : settings_.port + i;
      if (port > 65535) {
        error = "port range passes 65535";
        return false;
      }
      address.port = static_cast<enet_uint16>(port);
      ENetHost* enet = enet_host_create(&address, ENET_PROTOCOL_MAXIMUM_PEER_ID, kChannels, 0, 0);
      if (enet == nullptr && chosen && i > 0) {
        spdlog::warn("port {} is taken: serving on {} port(s)", port, i);
        settings_.hosts = i;
        break;
      }
      if (enet == nullptr) {
        error = "cannot listen on " + settings_.host + ":" + std::to_string(port);
        return false;
      }
      enet_socket_set_option(enet->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
      enet_socket_set_option(enet->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
      // ENet's cap holds incoming packets to the service's frame limit: a larger one is refused at its
      // first fragment, before ENet buffers any of it (the gate names its sender). Sending lifts it to
      // the largest event the server sends (see Execute).
      enet->maximumPacketSize = max_frame_bytes_;
      enet->maximumWaitingData = kMaxWaitingData;
      enet->duplicatePeers = std::min<std::size_t>(
          ENET_PROTOCOL_MAXIMUM_PEER_ID, settings_.max_peers_per_address + settings_.max_pending_per_address);
      enet->intercept = &Intercept;
      auto host = std::make_unique<Host>(
          internal::GateSettings{max_frame_bytes_, settings_.max_pending_per_host,
                                 settings_.max_pending_per_address, settings_.max_pending_per_source,
                                 settings_.pending_timeout},
          *cookies_);
      host->index = static_cast<std::size_t>(i);
      host->enet = enet;
      hosts_.push_back(std::move(host));
      pending_.emplace_back();
    }
    for (auto& host : hosts_) {
      Host* h = host.get();
      h->thread = std::thread([this, h] { HostLoop(*h); });
    }
    return true;
  }

  std::vector<std::uint16_t> ports() const {
    std::vector<std::uint16_t> out;
    for (const auto& host : hosts_) out.push_back(host->enet->address.port);
    return out;
  }

  void Run(const std::stop_token& stop) {
    spdlog::info("brevanta-rooms listening on {} port(s) from {}:{} ({} peers per port)", hosts_.size(),
                 settings_.host, ports().front(), settings_.peers_per_host);
    Micros next_stats = clock_.Now() + settings_.stats_interval;
    ServiceStats last = service_.stats();
    while (!stop.stop_requested()) {
      Round();
      if (settings_.stats_interval > Micros::zero() && clock_.Now() >= next_stats) {
        const ServiceStats now = service_.stats();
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

  ServiceStats stats() const { return service_.stats(); }

  // Outbox: service thread only. Packets are made here (ENet's packet functions touch no host state)
  // and sent by the peer's host thread.
  void Send(PeerId id, const protocol::Message& message) override {
    scratch_.clear();
    protocol::EncodeTo(message, scratch_);
    const Channel channel = protocol::ChannelFor(message);
    // Without the fragment flag ENet sends an unreliable packet longer than the MTU (a stream batch of
    // many poses) as reliable fragments: resent when lost, late instead of dropped.
    ENetPacket* packet = enet_packet_create(
        scratch_.data(), scratch_.size(),
        channel == Channel::kReliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (packet == nullptr) return;
    pending_.at(HostOf(id)).push_back(Outbound{id, packet, channel, DisconnectCause::kNone});
  }

  void Close(PeerId id, DisconnectCause cause) override {
    pending_.at(HostOf(id)).push_back(Outbound{id, nullptr, Channel::kReliable, cause});
  }

 private:
  struct Host {
    Host(const internal::GateSettings& gate_settings, const internal::CookieJar& cookies)
        : gate(gate_settings, cookies) {}
    std::size_t index = 0;
    ENetHost* enet = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    Wakeup wakeup;
    std::mutex mutex;
    std::vector<Outbound> outbound;  // guarded by mutex
    // Host thread only:
    std::unordered_map<PeerId, ENetPeer*> peers;
    std::atomic<std::size_t> serving{0};  // peers.size(), for the other hosts to read
    std::deque<std::pair<Micros, PeerId>> closing;
    std::unordered_map<PeerId, ENetPeer*> closing_peers;
    PeerId next_peer = 1;
    internal::Gate gate;
    Micros next_sweep{0};
    std::unordered_map<enet_uint32, std::size_t> peers_by_address;  // of `peers`
    std::vector<PeerId> silent;                                     // DropSilent's, kept for its capacity
  };

  static void Drop(std::vector<Inbound>& events) {
    for (const Inbound& event : events) {
      if (event.packet != nullptr) enet_packet_destroy(event.packet);
    }
    events.clear();
  }
  static void Drop(std::vector<Outbound>& commands) {
    for (const Outbound& command : commands) {
      if (command.packet != nullptr) enet_packet_destroy(command.packet);
    }
    commands.clear();
  }

  // Service thread ------------------------------------------------------------------------------------

  void Round() {
    pollfd fd{service_wakeup_.fd(), POLLIN, 0};
    ::poll(&fd, 1, PollMillis(settings_.poll_interval));
    service_wakeup_.Clear();
    {
      const std::lock_guard lock(inbound_mutex_);
      batch_.swap(inbound_);
    }
    for (const Inbound& event : batch_) {
      switch (event.kind) {
        case Inbound::kConnected:
          if (event.host_full) {
            const std::size_t host = HostOf(event.peer);
            service_.OnPeerConnectedToFullHost(event.peer, HostText(event.address),
                                               [host](PeerId peer) { return HostOf(peer) == host; });
          } else {
            service_.OnPeerConnected(event.peer, HostText(event.address));
          }
          break;
        case Inbound::kFrame:
          service_.OnFrame(event.peer, {event.packet->data, event.packet->dataLength});
          enet_packet_destroy(event.packet);
          break;
        case Inbound::kOversized:
          service_.OnOversizedFrame(event.peer);
          break;
        case Inbound::kDisconnected:
          service_.OnPeerDisconnected(event.peer);
          break;
      }
    }
    batch_.clear();
    service_.Tick();
    Deliver();
  }

  // Hands each host what the service queued for its peers, with one wake-up per host.
  void Deliver() {
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
      if (pending_[i].empty()) continue;
      Host& host = *hosts_[i];
      {
        const std::lock_guard lock(host.mutex);
        host.outbound.insert(host.outbound.end(), pending_[i].begin(), pending_[i].end());
      }
      pending_[i].clear();
      host.wakeup.Signal();
    }
  }

  // Host threads --------------------------------------------------------------------------------------

  void HostLoop(Host& host) {
    current_gate = &host.gate;
    std::vector<Outbound> commands;
    std::vector<Inbound> events;
    Micros last_round{0};
    while (!host.stop.load()) {
      pollfd fds[2] = {{host.enet->socket, POLLIN, 0}, {host.wakeup.fd(), POLLIN, 0}};
      ::poll(fds, 2, PollMillis(settings_.poll_interval));
      host.wakeup.Clear();
      // Let a round's worth of traffic gather (see ServerSettings::min_round).
      const Micros since = clock_.Now() - last_round;
      if (since < settings_.min_round) std::this_thread::sleep_for(settings_.min_round - since);
      last_round = clock_.Now();

      {
        const std::lock_guard lock(host.mutex);
        commands.swap(host.outbound);
      }
      Execute(host, commands);
      Receive(host, events);
      // A refused fragment makes no ENet event, so the gate's findings are collected on their own.
      for (ENetPeer* peer : host.gate.TakeOversized()) {
        const PeerId id = IdOf(peer);
        if (host.peers.contains(id)) events.push_back(Inbound{Inbound::kOversized, id, nullptr});
      }
      if (last_round >= host.next_sweep) {
        host.gate.Sweep(*host.enet, last_round);
        DropSilent(host, events);
        host.next_sweep = last_round + kGateSweep;
      }
      if (!events.empty()) {
        {
          const std::lock_guard lock(inbound_mutex_);
          inbound_.insert(inbound_.end(), events.begin(), events.end());
        }
        events.clear();
        service_wakeup_.Signal();
      }
      ResetOverdue(host);
      // No flush needed: Receive's round sent what Execute queued, and the service's answers to this
      // round's traffic come back through the wakeup into the next round.
    }
    // Last goodbyes queued by the service's shutdown, and a moment for the disconnects to complete so
    // clients learn at once instead of timing out.
    {
      const std::lock_guard lock(host.mutex);
      commands.swap(host.outbound);
    }
    Execute(host, commands);
    const Micros deadline = clock_.Now() + kShutdownGrace;
    ENetEvent event;
    while (!host.closing_peers.empty() && clock_.Now() < deadline) {
      if (enet_host_service(host.enet, &event, 10) <= 0) continue;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) host.closing_peers.erase(IdOf(event.peer));
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
    enet_host_flush(host.enet);
  }

  void Execute(Host& host, std::vector<Outbound>& commands) {
    for (const Outbound& command : commands) {
      const auto it = host.peers.find(command.peer);
      if (it == host.peers.end()) {
        // The peer left before the service's answer came through.
        if (command.packet != nullptr) enet_packet_destroy(command.packet);
        continue;
      }
      ENetPeer* peer = it->second;
      if (command.packet != nullptr) {
        // ENet checks its one cap both ways, and only when a packet is handed over: the larger
        // outgoing one applies for exactly that long. Nothing else runs on this host meanwhile.
        const std::size_t incoming = host.enet->maximumPacketSize;
        host.enet->maximumPacketSize = max_event_bytes_;
        if (enet_peer_send(peer, static_cast<enet_uint8>(command.channel), command.packet) != 0) {
          enet_packet_destroy(command.packet);
        }
        host.enet->maximumPacketSize = incoming;
        continue;
      }
      // After what is queued (the DisconnectNotice) has gone; the cause also rides on the disconnect.
      Forget(host, it);
      enet_peer_disconnect_later(peer, static_cast<enet_uint32>(command.cause));
      host.closing.emplace_back(clock_.Now() + kCloseGrace, command.peer);
      host.closing_peers.emplace(command.peer, peer);
    }
    commands.clear();
  }

  // enet_host_service runs one ENet round (send what is queued, receive up to 256 datagrams) and hands
  // out the first event; enet_host_check_events hands out the rest without another round. Every round
  // walks all of the host's peer slots, so a busy host runs another only while datagrams are waiting.
  void Receive(Host& host, std::vector<Inbound>& events) {
    for (int round = 0; round < kMaxRoundsPerPass; ++round) {
      ENetEvent event;
      if (enet_host_service(host.enet, &event, 0) <= 0) return;
      do {
        Handle(host, event, events);
      } while (enet_host_check_events(host.enet, &event) > 0);
      pollfd fd{host.enet->socket, POLLIN, 0};
      if (::poll(&fd, 1, 0) <= 0) return;
    }
  }

  void Handle(Host& host, ENetEvent& event, std::vector<Inbound>& events) const {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const PeerId id = (static_cast<PeerId>(host.index) << kHostShift) | host.next_peer++;
        SetId(event.peer, id);
        ApplyTimeout(event.peer, settings_.peer_timeout);
        const enet_uint32 address = event.peer->address.host;
        std::size_t& from_address = host.peers_by_address[address];
        // While another host has room the newcomer is sent on to it (the client tries the next port);
        // only when every host is full does an idle connection make way.
        const bool full = host.peers.size() >= settings_.peers_per_host;
        if (from_address >= settings_.max_peers_per_address || (full && !EveryHostFull()) ||
            host.peers.size() >= settings_.peers_per_host + kMakeWayBacklog) {
          Refuse(host, id, event.peer, DisconnectCause::kServerFull);
          break;
        }
        ++from_address;
        host.peers.emplace(id, event.peer);
        host.serving.store(host.peers.size(), std::memory_order_relaxed);
        events.push_back(Inbound{Inbound::kConnected, id, nullptr, address, full});
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const PeerId id = IdOf(event.peer);
        // Frames still arriving from a peer the service has closed stop here.
        if (host.peers.contains(id)) {
          events.push_back(Inbound{Inbound::kFrame, id, event.packet});
        } else {
          enet_packet_destroy(event.packet);
        }
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const PeerId id = IdOf(event.peer);
        SetId(event.peer, 0);
        host.closing_peers.erase(id);
        if (const auto it = host.peers.find(id); it != host.peers.end()) {
          Forget(host, it);
          events.push_back(Inbound{Inbound::kDisconnected, id, nullptr});
        }
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  // ENet drops an unanswering peer only when it looks at a resent command, and the resend times double:
  // an idle peer that vanished was dropped up to twice the timeout after it fell silent. Every live peer
  // acknowledges the keepalive ENet sends after half a second of quiet, so one silent for the whole
  // timeout has gone, and is dropped as ENet's own timeout would drop it.
  void DropSilent(Host& host, std::vector<Inbound>& events) const {
    const auto timeout_ms = static_cast<enet_uint32>(
        std::chrono::duration_cast<std::chrono::milliseconds>(settings_.peer_timeout).count());
    const enet_uint32 now = host.enet->serviceTime;
    std::vector<PeerId>& silent = host.silent;
    silent.clear();
    for (const auto& [id, peer] : host.peers) {
      if (peer->state == ENET_PEER_STATE_CONNECTED &&
          ENET_TIME_DIFFERENCE(now, peer->lastReceiveTime) > timeout_ms)
        silent.push_back(id);
    }
    for (const PeerId id : silent) {
      const auto it = host.peers.find(id);
      ENetPeer* peer = it->second;
      Forget(host, it);
      SetId(peer, 0);
      enet_peer_reset(peer);
      events.push_back(Inbound{Inbound::kDisconnected, id, nullptr});
    }
  }

  static void Forget(Host& host, std::unordered_map<PeerId, ENetPeer*>::iterator it) {
    const auto from = host.peers_by_address.find(it->second->address.host);
    if (from != host.peers_by_address.end() && --from->second == 0) host.peers_by_address.erase(from);
    host.peers.erase(it);
    host.serving.store(host.peers.size(), std::memory_order_relaxed);
  }

  bool EveryHostFull() const {
    return std::ranges::all_of(hosts_, [this](const std::unique_ptr<Host>& host) {
      return host->serving.load(std::memory_order_relaxed) >= settings_.peers_per_host;
    });
  }

  // Turns a new peer away on the host thread, with the notice the service would send: the service
  // never hears of it.
  void Refuse(Host& host, PeerId id, ENetPeer* peer, DisconnectCause cause) const {
    const std::vector<std::uint8_t> notice = protocol::Encode(protocol::DisconnectNotice{
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now()).count(), cause});
    ENetPacket* packet = enet_packet_create(notice.data(), notice.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
    enet_peer_disconnect_later(peer, static_cast<enet_uint32>(cause));
    host.closing.emplace_back(clock_.Now() + kCloseGrace, id);
    host.closing_peers.emplace(id, peer);
  }

  // A closed peer that does not finish disconnecting (it stopped acknowledging, or ignores the
  // disconnect) is dropped without ceremony.
  void ResetOverdue(Host& host) {
    const Micros now = clock_.Now();
    while (!host.closing.empty() && host.closing.front().first <= now) {
      const PeerId id = host.closing.front().second;
      host.closing.pop_front();
      const auto it = host.closing_peers.find(id);
      if (it == host.closing_peers.end()) continue;  // it finished on its own
      SetId(it->second, 0);
      enet_peer_reset(it->second);
      host.closing_peers.erase(it);
    }
  }

  ServerSettings settings_;
  const std::size_t max_frame_bytes_;           // what a peer may send
  const std::size_t max_event_bytes_;           // what the service may send
  SteadyClock clock_;                           // read by every thread; it holds only its start time
  std::optional<internal::CookieJar> cookies_;  // read by every host thread; set before they start
  Service service_;                             // service thread only
  std::vector<std::unique_ptr<Host>> hosts_;
  std::vector<std::vector<Outbound>> pending_;  // service thread only, per host
  std::vector<std::uint8_t> scratch_;           // service thread only
  std::vector<Inbound> batch_;                  // service thread only

  Wakeup service_wakeup_;
  std::mutex inbound_mutex_;
  std::vector<Inbound> inbound_;  // guarded by inbound_mutex_
};

int DefaultHosts() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 1, 8);
}

std::unique_ptr<Server> Server::Create(const ServerSettings& settings, Settings service_settings,
                                       std::string& error, Fleet* fleet) {
  if (enet_initialize() != 0) {
    error = "cannot initialise ENet";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(settings, std::move(service_settings), fleet);
  if (!impl->Bind(error)) return nullptr;
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Server::~Server() = default;
std::vector<std::uint16_t> Server::ports() const {
  return impl_->ports();
}
void Server::Run(std::stop_token stop) {
  impl_->Run(stop);
}
ServiceStats Server::stats() const {
  return impl_->stats();
}

}  // namespace rooms::enet
