// What strangers can make the ENet transport hold, over real sockets on loopback: fake connection
// requests (from forged sources too), frames far over the limit, and more peers than one host serves.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "protocol/codec.h"
#include "protocol/handshake.h"
#include "rooms_enet/enet_server.h"
#include "rooms_enet/internal/cookie_jar.h"
#include "support/program.h"
#include "transport/enet_client.h"

namespace rooms::enet {
namespace {

using namespace protocol;
using transport::ClientHost;
using namespace std::chrono_literals;

// One connection, driven by the test's thread.
struct Client {
  std::unique_ptr<ClientHost> host;
  ClientHost::ConnectionId id = 0;
  bool connected = false;
  bool welcomed = false;
  std::optional<DisconnectCause> closed;
  std::vector<Message> inbox;

  // `source`: the local address to connect from (a player on a machine of its own); empty: any.
  static Client To(std::uint16_t port, const std::string& source = {}) {
    Client client;
    std::string error;
    client.host = ClientHost::Create(1, error, source);
    EXPECT_NE(client.host, nullptr) << error;
    client.id = client.host->Connect(transport::Endpoint{"127.0.0.1", port}, 5s).value();
    return client;
  }
  void Pump() {
    host->Service(0ms, [this](const ClientHost::Event& event) {
      switch (event.kind) {
        case ClientHost::EventKind::kConnected: {
          connected = true;
          const auto hello = Encode(Connect{"brevanta", "1.5"});
          host->Send(id, Channel::kReliable, hello);
          break;
        }
        case ClientHost::EventKind::kClosed:
          closed = event.cause;
          break;
        case ClientHost::EventKind::kFrame: {
          auto decoded = Decode(event.frame);
          if (!decoded) break;
          if (std::holds_alternative<Welcome>(decoded.value())) welcomed = true;
          inbox.push_back(std::move(decoded).value());
          break;
        }
      }
    });
    host->Flush();
  }
  void Send(const Message& message) {
    const auto frame = Encode(message);
    EXPECT_TRUE(host->Send(id, ChannelFor(message), frame));
    host->Flush();
  }
  template <class T>
  bool Heard() const {
    return std::ranges::any_of(inbox, [](const Message& m) { return std::holds_alternative<T>(m); });
  }
};

template <class Done>
bool Until(std::vector<Client>& clients, Done done, std::chrono::seconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (Client& client : clients) client.Pump();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The cookie a room server gives the source of a plain ENet host (which knows nothing of cookies): asked
// on the host's own socket, so the cookie is that source's.
std::optional<std::uint32_t> FetchCookie(ENetHost* host, const ENetAddress& server) {
  const auto hello = handshake::EncodeHello();
  for (int attempt = 0; attempt < 20; ++attempt) {
    ENetBuffer out{const_cast<std::uint8_t*>(hello.data()), hello.size()};
    enet_socket_send(host->socket, &server, &out, 1);
    enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
    if (enet_socket_wait(host->socket, &wait, 250) != 0 || (wait & ENET_SOCKET_WAIT_RECEIVE) == 0) continue;
    std::uint8_t answer[64];
    ENetBuffer in{answer, sizeof answer};
    ENetAddress from{};
    const int got = enet_socket_receive(host->socket, &from, &in, 1);
    if (got > 0 && from.port == server.port) {
      if (auto cookie = handshake::DecodeCookie({answer, static_cast<std::size_t>(got)})) return cookie;
    }
  }
  return std::nullopt;
}

class Served {
 public:
  explicit Served(ServerSettings settings) {
    settings.stats_interval = Micros::zero();
    std::string error;
    server_ = Server::Create(settings, Settings{}, error);
    EXPECT_NE(server_, nullptr) << error;
    if (server_) thread_ = std::jthread([this](std::stop_token stop) { server_->Run(stop); });
  }
  ~Served() {
    thread_ = {};
    server_.reset();
  }
  bool ok() const { return server_ != nullptr; }
  std::vector<std::uint16_t> ports() const { return server_->ports(); }

 private:
  std::unique_ptr<Server> server_;
  std::jthread thread_;
};

// ENet's connection request (a 48-byte command after the datagram header), as a stranger's tool sends
// it: never followed by the acknowledgement that would complete the handshake.
std::vector<std::uint8_t> ConnectionRequest(std::uint32_t connect_id, std::uint16_t outgoing_peer) {
  struct __attribute__((packed)) Datagram {
    enet_uint16 peer_id;
    enet_uint16 sent_time;
    ENetProtocolConnect connect;
  } datagram{};
  static_assert(sizeof(ENetProtocolConnect) == 48);
  datagram.peer_id = htons(static_cast<enet_uint16>(ENET_PROTOCOL_MAXIMUM_PEER_ID) |
                           static_cast<enet_uint16>(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
  datagram.sent_time = htons(1);
  ENetProtocolConnect& c = datagram.connect;
  c.header.command = static_cast<enet_uint8>(static_cast<int>(ENET_PROTOCOL_COMMAND_CONNECT) |
                                             static_cast<int>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
  c.header.channelID = 0xFF;
  c.header.reliableSequenceNumber = htons(1);
  c.outgoingPeerID = htons(outgoing_peer);
  c.incomingSessionID = 0xFF;
  c.outgoingSessionID = 0xFF;
  c.mtu = htonl(1392);
  c.windowSize = htonl(32768);
  c.channelCount = htonl(2);
  c.packetThrottleInterval = htonl(5000);
  c.packetThrottleAcceleration = htonl(2);
  c.packetThrottleDeceleration = htonl(2);
  c.connectID = connect_id;
  std::vector<std::uint8_t> out(sizeof datagram);
  std::memcpy(out.data(), &datagram, sizeof datagram);
  return out;
}

// Fake requests from 64 source ports at about 2,000 a second, until destroyed.
class Flood {
 public:
  explicit Flood(std::uint16_t port) {
    for (int i = 0; i < 64; ++i) {
      const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) sockets_.push_back(s);
    }
    target_.sin_family = AF_INET;
    target_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target_.sin_port = htons(port);
    thread_ = std::jthread([this](std::stop_token stop) {
      std::mt19937 random(7);
      while (!stop.stop_requested()) {
        for (int k = 0; k < 20; ++k) {
          const auto datagram = ConnectionRequest(random(), static_cast<std::uint16_t>(random() & 0xFFF));
          const int s = sockets_[sent_ % sockets_.size()];
          ::sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target_),
                   sizeof target_);
          ++sent_;
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  ~Flood() {
    thread_ = {};
    for (const int s : sockets_) ::close(s);
  }
  std::size_t sent() const { return sent_.load(); }

 private:
  std::vector<int> sockets_;
  sockaddr_in target_{};
  std::atomic<std::size_t> sent_{0};
  std::jthread thread_;
};

TEST(EnetLimits, AConnectionFloodFromManyPortsLeavesHonestClientsAbleToConnect) {
  ServerSettings settings;
  settings.port = 0;
  settings.hosts = 1;
  Served served(settings);
  ASSERT_TRUE(served.ok());
  const std::uint16_t port = served.ports().front();
  Flood flood(port);
  // Long enough for the flood to have filled every slot ENet has (4,095) many times over, had nothing
  // stopped it: half-open peers lived 30 s.
  std::this_thread::sleep_for(3s);
  ASSERT_GT(flood.sent(), 4095u);

  // Honest players connect from the same machine, on ports of their own, while the flood goes on.
  std::vector<Client> honest;
  for (int i = 0; i < 20; ++i) honest.push_back(Client::To(port));
  const bool all = Until(honest, [&] {
    return std::ranges::all_of(honest, [](const Client& c) { return c.welcomed || c.closed; });
  });
  EXPECT_TRUE(all);
  for (const Client& client : honest) {
    EXPECT_TRUE(client.welcomed);
    EXPECT_FALSE(client.closed.has_value()) << Name(*client.closed);
  }
}

TEST(EnetLimits, AHostPastItsCapacityAnswersServerFullAndTheNextPortServes) {
  ServerSettings settings;
  settings.port = 0;
  settings.hosts = 2;
  settings.peers_per_host = 2;
  Served served(settings);
  ASSERT_TRUE(served.ok());
  const std::vector<std::uint16_t> ports = served.ports();
  std::vector<Client> clients;
  clients.push_back(Client::To(ports[0]));
  clients.push_back(Client::To(ports[0]));
  ASSERT_TRUE(Until(clients, [&] { return clients[0].welcomed && clients[1].welcomed; }));
  clients.push_back(Client::To(ports[0]));
  ASSERT_TRUE(Until(clients, [&] { return clients[2].closed.has_value(); }));
  EXPECT_EQ(clients[2].closed, DisconnectCause::kServerFull);
  EXPECT_FALSE(clients[2].welcomed);
  // The other host still takes players, and the two full ones play on.
  clients.push_back(Client::To(ports[1]));
  ASSERT_TRUE(Until(clients, [&] { return clients[3].welcomed; }));
  EXPECT_FALSE(clients[0].closed.has_value());
  EXPECT_FALSE(clients[1].closed.has_value());
}

// Forty peers sending 30 MiB frames took the server to a 1.19 GB peak. ENet now refuses a frame over
// the service's limit at its first fragment, before it buffers any of it, and the peer is closed with
// a cause. Bound stated here: the server's peak grows by less than 32 MiB for ten such peers (300 MiB
// of frames).
TEST(EnetLimits, ThirtyMebibyteFramesAreRefusedWithoutTheServerBufferingThem) {
  support::RoomsProgram rooms;
  ASSERT_TRUE(rooms.started()) << rooms.Log();
  ASSERT_EQ(enet_initialize(), 0);
  constexpr int kPeers = 10;
  std::vector<ENetHost*> hosts;
  std::vector<ENetPeer*> peers;
  ENetAddress server{};
  enet_address_set_host_ip(&server, "127.0.0.1");
  server.port = rooms.port();
  // Plain ENet hosts with ENet's own 32 MiB cap, not the game's transport, which would refuse to send.
  for (int i = 0; i < kPeers; ++i) {
    hosts.push_back(enet_host_create(nullptr, 1, kChannelCount, 0, 0));
    const auto cookie = FetchCookie(hosts.back(), server);
    ASSERT_TRUE(cookie.has_value());
    peers.push_back(enet_host_connect(hosts.back(), &server, kChannelCount, *cookie));
  }
  std::vector<bool> connected(kPeers, false);
  std::vector<std::optional<enet_uint32>> closed(kPeers);
  std::vector<bool> noticed(kPeers, false);
  const auto service = [&](int i) {
    ENetEvent event;
    while (enet_host_service(hosts[static_cast<std::size_t>(i)], &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected[static_cast<std::size_t>(i)] = true;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) closed[static_cast<std::size_t>(i)] = event.data;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        const auto decoded = Decode({event.packet->data, event.packet->dataLength});
        if (decoded && std::holds_alternative<DisconnectNotice>(decoded.value()) &&
            std::get<DisconnectNotice>(decoded.value()).cause == DisconnectCause::kMessageTooLarge) {
          noticed[static_cast<std::size_t>(i)] = true;
        }
        enet_packet_destroy(event.packet);
      }
    }
  };
  const auto until = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      for (int i = 0; i < kPeers; ++i) service(i);
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return std::ranges::all_of(connected, [](bool c) { return c; }); }));
  const long before = rooms.program().PeakKib();
  ASSERT_GT(before, 0);

  std::vector<std::uint8_t> frame(std::size_t{30} << 20, 0x90);
  for (ENetPeer* peer : peers) {
    enet_peer_send(peer, 0, enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  EXPECT_TRUE(until([&] { return std::ranges::all_of(closed, [](const auto& c) { return c.has_value(); }); }))
      << rooms.Log();
  for (int i = 0; i < kPeers; ++i) {
    SCOPED_TRACE(i);
    // The cause rides on the disconnect, and on the notice before it.
    EXPECT_EQ(closed[static_cast<std::size_t>(i)],
              static_cast<enet_uint32>(DisconnectCause::kMessageTooLarge));
    EXPECT_TRUE(noticed[static_cast<std::size_t>(i)]);
  }
  const long after = rooms.program().PeakKib();
  EXPECT_LT(after - before, 32 * 1024) << "peak " << before << " KiB before, " << after << " KiB after";
  for (ENetHost* host : hosts) enet_host_destroy(host);
}

// A player whose machine vanishes (no goodbye, not even ENet's acknowledgements) is dropped, and its
// room told, once it has been silent for the peer timeout: not much later, as when only ENet's own rule
// applied, which looks only at its resend times, and those double.
TEST(EnetLimits, AVanishedPeerIsDroppedOnceSilentForThePeerTimeout) {
  constexpr double kTimeout = 3.0;
  support::RoomsProgram rooms({"--peer-timeout-ms", "3000"});
  ASSERT_TRUE(rooms.started()) << rooms.Log();
  std::vector<Client> clients;
  clients.push_back(Client::To(rooms.port()));
  clients.push_back(Client::To(rooms.port()));
  ASSERT_TRUE(Until(clients, [&] { return clients[0].welcomed && clients[1].welcomed; }));
  RoomOptions options;
  options.max_players = 2;
  clients[0].Send(CreateRoom{"vanish", options});
  ASSERT_TRUE(Until(clients, [&] { return clients[0].Heard<RoomEntered>(); }));
  clients[1].Send(JoinRoom{"vanish"});
  ASSERT_TRUE(
      Until(clients, [&] { return clients[1].Heard<RoomEntered>() && clients[0].Heard<PlayerEntered>(); }));
  // Settled: round trips measured, keepalives at their pace.
  Until(
      clients, [] { return false; }, 1s);

  // The second player's machine falls silent: its host is never serviced again.
  Client gone = std::move(clients[1]);
  clients.pop_back();
  const auto vanished = std::chrono::steady_clock::now();
  ASSERT_TRUE(Until(
      clients, [&] { return clients[0].Heard<PlayerLeft>(); }, 20s))
      << rooms.Log();
  const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - vanished).count();
  // It was last heard at most a keepalive interval (half a second) before it vanished.
  EXPECT_GE(after, kTimeout - 0.6) << "a live peer must not be dropped before the timeout";
  EXPECT_LE(after, kTimeout + 0.5) << "silent for the timeout, the peer is dropped";
  EXPECT_FALSE(clients[0].closed.has_value());
}

// ---------------------------------------------------------------------------------------------------
// Handshake cookies

TEST(HandshakeCookies, AreTheSourcesOwnAndLastAtLeastAWholeSlot) {
  const CookieKey key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const internal::CookieJar jar(key);
  const internal::CookieJar restarted(CookieKey{16, 15, 14});
  using Wall = internal::CookieJar::WallTime;
  constexpr std::uint32_t kHost = 0x0100007f;
  constexpr std::uint16_t kPort = 40000;
  // The start of a slot, and its last second.
  const Wall start{std::chrono::seconds(1'700'000'010)};
  const Wall late = start + 29s;
  struct Case {
    const char* what;
    std::uint32_t cookie;
    std::uint32_t host;
    std::uint16_t port;
    Wall at;
    bool valid;
  } cases[] = {
      {"at once", jar.Issue(kHost, kPort, start), kHost, kPort, start, true},
      {"through the next slot", jar.Issue(kHost, kPort, start), kHost, kPort, start + 59s, true},
      {"not two slots on", jar.Issue(kHost, kPort, start), kHost, kPort, start + 60s, false},
      {"issued late in its slot, a whole slot later", jar.Issue(kHost, kPort, late), kHost, kPort, late + 30s,
       true},
      {"from another port", jar.Issue(kHost, kPort, start), kHost, kPort + 1, start, false},
      {"from another address", jar.Issue(kHost, kPort, start), kHost + 1, kPort, start, false},
      {"of another key", restarted.Issue(kHost, kPort, start), kHost, kPort, start, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(c.cookie, handshake::kNoCookie);
    EXPECT_EQ(jar.Valid(c.host, c.port, c.cookie, c.at), c.valid);
  }
}

// How a plain ENet connection request ends: the disconnect data it is refused with, none when it
// connects.
std::optional<enet_uint32> Attempt(ENetHost* host, const ENetAddress& server, std::uint32_t data) {
  EXPECT_NE(enet_host_connect(host, &server, kChannelCount, data), nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  ENetEvent event;
  while (std::chrono::steady_clock::now() < deadline) {
    if (enet_host_service(host, &event, 10) <= 0) continue;
    if (event.type == ENET_EVENT_TYPE_CONNECT) return std::nullopt;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) return event.data;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
  }
  ADD_FAILURE() << "no answer to the request";
  return 0;
}

// A request is admitted only with its own source's cookie; the others are answered at once, so a client
// from before cookies learns why, and ours fetches a fresh cookie.
TEST(EnetLimits, AConnectionRequestIsAdmittedOnlyWithItsSourcesCookie) {
  ServerSettings settings;
  settings.port = 0;
  settings.hosts = 1;
  Served served(settings);
  ASSERT_TRUE(served.ok());
  ASSERT_EQ(enet_initialize(), 0);
  ENetAddress server{};
  enet_address_set_host_ip(&server, "127.0.0.1");
  server.port = served.ports().front();
  ENetHost* neighbour = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  const auto neighbours = FetchCookie(neighbour, server);
  ASSERT_TRUE(neighbours.has_value());
  struct Case {
    const char* what;
    std::function<std::optional<std::uint32_t>(ENetHost*)> data;
    std::optional<enet_uint32> refusal;
  } cases[] = {
      {"no cookie (a client from before cookies)", [](ENetHost*) { return handshake::kNoCookie; },
       static_cast<enet_uint32>(DisconnectCause::kProtocolMismatch)},
      {"a made-up cookie", [](ENetHost*) { return 0x5eed5eedu; }, handshake::kCookieRefused},
      {"another source's cookie", [&](ENetHost*) { return neighbours; }, handshake::kCookieRefused},
      {"its own cookie", [&](ENetHost* host) { return FetchCookie(host, server); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    const auto data = c.data(host);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(Attempt(host, server, *data), c.refusal);
    enet_host_destroy(host);
  }
  enet_host_destroy(neighbour);
}

// A client reuses a server's cookie for its next connections for a few seconds. A server restarted
// meanwhile (a new key) refuses it, and the connection fetches a fresh one instead of failing.
TEST(EnetLimits, AConnectionToARestartedServerFetchesAFreshCookie) {
  ServerSettings settings;
  settings.port = 0;
  settings.hosts = 1;
  auto first = std::make_unique<Served>(settings);
  ASSERT_TRUE(first->ok());
  settings.port = first->ports().front();
  std::string error;
  const auto host = ClientHost::Create(2, error);
  ASSERT_NE(host, nullptr) << error;
  const auto await = [&](ClientHost::ConnectionId id) {
    std::optional<ClientHost::EventKind> outcome;
    std::optional<DisconnectCause> cause;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!outcome && std::chrono::steady_clock::now() < deadline) {
      host->Service(5ms, [&](const ClientHost::Event& event) {
        if (event.connection != id || event.kind == ClientHost::EventKind::kFrame) return;
        outcome = event.kind;
        cause = event.cause;
      });
    }
    EXPECT_EQ(outcome, ClientHost::EventKind::kConnected) << (cause ? Name(*cause) : "no event");
  };
  const transport::Endpoint endpoint{"127.0.0.1", settings.port};
  const ClientHost::ConnectionId before = host->Connect(endpoint, 5s).value();
  await(before);
  host->Disconnect(before);
  host->Flush();
  first.reset();
  Served second(settings);
  ASSERT_TRUE(second.ok()) << "port " << settings.port << " was taken meanwhile";
  await(host->Connect(endpoint, 5s).value());
}

// Connection requests from forged loopback sources (127.64.0.0 to 127.127.255.255, eight source ports):
// each datagram names a source address of its own, and nothing answered to it reaches the sender, whose
// sockets are bound to 127.0.0.1. Paced at `per_second` until destroyed or `wall` has passed.
class ForgedFlood {
 public:
  ForgedFlood(std::uint16_t port, int per_second, std::chrono::seconds wall) {
    for (int i = 0; i < 8; ++i) {
      const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) sockets_.push_back(s);
    }
    target_.sin_family = AF_INET;
    target_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target_.sin_port = htons(port);
    thread_ = std::jthread([this, per_second, wall](std::stop_token stop) {
      std::mt19937 random(11);
      constexpr auto kTick = 5ms;
      const int per_tick = per_second / 200;
      const auto start = std::chrono::steady_clock::now();
      auto next = start;
      while (!stop.stop_requested() && next - start < wall) {
        for (int k = 0; k < per_tick; ++k) {
          // Mostly made-up cookies, some none.
          const std::uint32_t data = random() % 4 == 0 ? 0 : static_cast<std::uint32_t>(random());
          auto datagram = ConnectionRequest(random(), static_cast<std::uint16_t>(random() & 0xFFF));
          const enet_uint32 wire = htonl(data);
          std::memcpy(datagram.data() + 4 + offsetof(ENetProtocolConnect, data), &wire, sizeof wire);
          const std::uint32_t source = (127u << 24) | ((64u + random() % 64u) << 16) | (random() & 0xFFFFu);
          Send(sockets_[sent_ % sockets_.size()], datagram, htonl(source | 1u));
          ++sent_;
        }
        next += kTick;
        std::this_thread::sleep_until(next);
      }
    });
  }
  ~ForgedFlood() {
    thread_ = {};
    for (const int s : sockets_) ::close(s);
  }
  std::size_t sent() const { return sent_.load(); }

 private:
  void Send(int s, const std::vector<std::uint8_t>& datagram, in_addr_t source) const {
    iovec payload{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&target_);
    message.msg_namelen = sizeof target_;
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = source;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    ::sendmsg(s, &message, 0);
  }

  std::vector<int> sockets_;
  sockaddr_in target_{};
  std::atomic<std::size_t> sent_{0};
  std::jthread thread_;
};

// At 20,000 forged requests a second half-open peers filled every slot a host gives handshakes, and no
// honest player got in. Requests now need their source's cookie, so the flood holds nothing.
TEST(EnetLimits, HonestPlayersGetInDuringAForgedSourceFloodAndAPairMeets) {
  support::RoomsProgram rooms;
  ASSERT_TRUE(rooms.started()) << rooms.Log();
  const auto start = std::chrono::steady_clock::now();
  ForgedFlood flood(rooms.port(), 20000, 60s);
  // Long past the half-open timeout: without cookies every slot would be taken by now.
  std::this_thread::sleep_for(4s);

  // Each from a loopback address of its own, as players on their own machines.
  std::vector<Client> honest;
  for (int i = 0; i < 20; ++i) honest.push_back(Client::To(rooms.port(), "127.0.9." + std::to_string(i + 1)));
  EXPECT_TRUE(Until(
      honest,
      [&] { return std::ranges::all_of(honest, [](const Client& c) { return c.welcomed || c.closed; }); },
      15s));
  for (const Client& client : honest) {
    EXPECT_TRUE(client.welcomed);
    EXPECT_FALSE(client.closed.has_value()) << Name(*client.closed);
  }

  // Two of them search at the same moment, and meet.
  RoomOptions options;
  options.max_players = 2;
  honest[0].Send(JoinRandomRoom{2, options});
  honest[1].Send(JoinRandomRoom{2, options});
  ASSERT_TRUE(Until(honest, [&] { return honest[0].Heard<RoomEntered>() && honest[1].Heard<RoomEntered>(); }))
      << rooms.Log();
  const auto entered = [](const Client& c) {
    for (const Message& m : c.inbox) {
      if (const auto* e = std::get_if<RoomEntered>(&m)) return *e;
    }
    return RoomEntered{};
  };
  EXPECT_EQ(entered(honest[0]).room.name, entered(honest[1]).room.name);
  EXPECT_NE(entered(honest[0]).created, entered(honest[1]).created);

  // The flood ran at its rate all along (a loaded machine may lag it somewhat).
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(static_cast<double>(flood.sent()) / seconds, 10000.0)
      << flood.sent() << " in " << seconds << " s";
  EXPECT_TRUE(rooms.program().running());
}

}  // namespace
}  // namespace rooms::enet
