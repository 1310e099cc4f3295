// What strangers can make the room service hold or find, over real sockets on loopback: fake connection
// requests (from forged sources too), frames far over the limit, more peers than one host serves, held
// connections, and a campaign guessing private codes.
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
#include <deque>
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
#include "support/temp_folder.h"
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

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// UDP sockets bound to 127.0.0.1 on ports of the kernel's choosing.
std::vector<int> LoopbackSockets(int count) {
  std::vector<int> sockets;
  for (int i = 0; i < count; ++i) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in local = Loopback(0);
    if (s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
      sockets.push_back(s);
  }
  return sockets;
}

// Fake requests from 64 source ports at about 2,000 a second, until destroyed.
class Flood {
 public:
  explicit Flood(std::uint16_t port) {
    sockets_ = LoopbackSockets(64);
    target_ = Loopback(port);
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

// Processes given the same key file accept each other's cookies (behind one balancer a client may
// fetch from one and connect to another); a process with a key of its own does not. A key file that
// holds no key stops the start, and the message does not repeat what the file holds.
TEST(EnetLimits, ProcessesSharingAKeyFileAcceptEachOthersCookies) {
  support::TempFolder folder("cookie-key");
  const auto key_file = folder.path() / "key";
  std::ofstream(key_file) << "00112233445566778899aabbccddeeff\n";
  support::RoomsProgram first({"--cookie-key-file", key_file.string()});
  support::RoomsProgram second({"--cookie-key-file", key_file.string()});
  support::RoomsProgram stranger;
  ASSERT_TRUE(first.started() && second.started() && stranger.started()) << first.Log() << second.Log();
  ASSERT_EQ(enet_initialize(), 0);
  const auto at = [](std::uint16_t port) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    return address;
  };
  struct Case {
    const char* what;
    std::uint16_t port;
    std::optional<enet_uint32> refusal;
  } cases[] = {
      {"the process that shares the key", second.port(), std::nullopt},
      {"a process with a key of its own", stranger.port(), handshake::kCookieRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    const auto cookie = FetchCookie(host, at(first.port()));
    ASSERT_TRUE(cookie.has_value());
    EXPECT_EQ(Attempt(host, at(c.port), *cookie), c.refusal);
    enet_host_destroy(host);
  }

  const auto bad_file = folder.path() / "bad";
  std::ofstream(bad_file) << "not-a-key-but-a-secret\n";
  const support::Finished refused = support::Run(
      {support::RoomsProgramPath(), "--listen", "127.0.0.1:0", "--cookie-key-file", bad_file.string()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.log.find("32 hexadecimal digits"), std::string::npos) << refused.log;
  EXPECT_EQ(refused.log.find("not-a-key"), std::string::npos) << refused.log;
}

// Connection requests from forged loopback sources (127.64.0.0 to 127.127.255.255, eight source ports):
// each datagram names a source address of its own, and nothing answered to it reaches the sender, whose
// sockets are bound to 127.0.0.1. Paced at `per_second` until destroyed or `wall` has passed.
class ForgedFlood {
 public:
  ForgedFlood(std::uint16_t port, int per_second, std::chrono::seconds wall) {
    sockets_ = LoopbackSockets(8);
    target_ = Loopback(port);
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

// ---------------------------------------------------------------------------------------------------
// Held connections

// When every host is full, a newcomer takes the place of the connection in no room that has been idle
// longest (not the oldest), players in rooms are never made to go, and only when all are in rooms is
// the newcomer refused.
TEST(EnetLimits, AFullServersIdlestConnectionInNoRoomMakesWayForANewcomer) {
  ServerSettings settings;
  settings.port = 0;
  settings.hosts = 1;
  settings.peers_per_host = 4;
  Served served(settings);
  ASSERT_TRUE(served.ok());
  const std::uint16_t port = served.ports().front();
  std::vector<Client> clients;
  const auto join = [&](const std::string& source) {
    clients.push_back(Client::To(port, source));
    const std::size_t i = clients.size() - 1;
    EXPECT_TRUE(Until(clients, [&] { return clients[i].welcomed || clients[i].closed; }));
    return i;
  };
  RoomOptions options;
  options.max_players = 2;
  const std::size_t master = join("127.0.11.1");
  const std::size_t guest = join("127.0.11.2");
  clients[master].Send(CreateRoom{"held", options});
  ASSERT_TRUE(Until(clients, [&] { return clients[master].Heard<RoomEntered>(); }));
  clients[guest].Send(JoinRoom{"held"});
  ASSERT_TRUE(Until(clients, [&] { return clients[guest].Heard<RoomEntered>(); }));
  const std::size_t older = join("127.0.11.3");
  const std::size_t idler = join("127.0.11.4");
  // The older one speaks later, so the idler has been silent longest.
  Until(
      clients, [] { return false; }, 1s);
  clients[older].Send(Ping{1});

  const std::size_t newcomer = join("127.0.11.5");
  ASSERT_TRUE(Until(clients, [&] { return clients[idler].closed.has_value(); }));
  EXPECT_EQ(clients[idler].closed, DisconnectCause::kMadeWay);
  EXPECT_TRUE(clients[newcomer].welcomed);
  EXPECT_FALSE(clients[newcomer].closed.has_value());

  // Everyone else in a room too: the next newcomer finds nobody to make way.
  clients[older].Send(CreateRoom{"second", options});
  clients[newcomer].Send(JoinRandomRoom{2, options});
  ASSERT_TRUE(Until(clients, [&] {
    return clients[older].Heard<RoomEntered>() && clients[newcomer].Heard<RoomEntered>();
  }));
  const std::size_t refused = join("127.0.11.6");
  EXPECT_EQ(clients[refused].closed, DisconnectCause::kServerFull);
  for (const std::size_t i : {master, guest, older, newcomer}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(clients[i].closed.has_value());
  }
}

// Connections that say hello and then nothing, from `addresses` loopback addresses: each address's
// share spread over client hosts of 16 connections (one ENet source each). Whatever the service closes
// is opened again, as a holder would, at most `reopens_per_second` in all.
class Holders {
 public:
  Holders(std::uint16_t port, std::size_t total, std::size_t addresses, double reopens_per_second)
      : port_(port), reopens_per_second_(reopens_per_second) {
    constexpr std::size_t kPerHost = 16;
    const std::size_t per_address = (total + addresses - 1) / addresses;
    std::size_t made = 0;
    for (std::size_t a = 0; a < addresses && made < total; ++a) {
      const std::string source = "127.0." + std::to_string(20 + a / 250) + "." + std::to_string(1 + a % 250);
      for (std::size_t placed = 0; placed < per_address && made < total;) {
        std::string error;
        Host host{ClientHost::Create(kPerHost, error, source), {}};
        EXPECT_NE(host.host, nullptr) << error;
        for (std::size_t k = 0; k < kPerHost && placed < per_address && made < total; ++k, ++placed, ++made) {
          host.connections.push_back(Open(*host.host));
        }
        hosts_.push_back(std::move(host));
      }
    }
  }
  void Pump() {
    const auto now = std::chrono::steady_clock::now();
    budget_ = std::min(reopens_per_second_,
                       budget_ + reopens_per_second_ * std::chrono::duration<double>(now - last_).count());
    last_ = now;
    for (Host& host : hosts_) {
      host.host->Service(0ms, [&](const ClientHost::Event& event) {
        Connection* c = Find(host, event.connection);
        if (c == nullptr) return;
        if (event.kind == ClientHost::EventKind::kConnected) {
          c->connected = true;
          host.host->Send(c->id, Channel::kReliable, Encode(Connect{"brevanta", "1.5"}));
        } else if (event.kind == ClientHost::EventKind::kClosed) {
          c->connected = false;
          c->closed = true;
          ++closed_;
        }
      });
      for (Connection& c : host.connections) {
        if (!c.closed || budget_ < 1) continue;
        c = Open(*host.host);
        budget_ -= 1;
      }
      host.host->Flush();
    }
  }
  std::size_t connected() const {
    std::size_t n = 0;
    for (const Host& host : hosts_)
      n += static_cast<std::size_t>(
          std::ranges::count_if(host.connections, [](const Connection& c) { return c.connected; }));
    return n;
  }
  std::size_t closed() const { return closed_; }

 private:
  struct Connection {
    ClientHost::ConnectionId id = 0;
    bool connected = false;
    bool closed = false;
  };
  struct Host {
    std::unique_ptr<ClientHost> host;
    std::vector<Connection> connections;
  };
  Connection Open(ClientHost& host) const {
    const auto id = host.Connect(transport::Endpoint{"127.0.0.1", port_}, 10s);
    return Connection{id.value_or(0), false, !id.has_value()};
  }
  static Connection* Find(Host& host, ClientHost::ConnectionId id) {
    for (Connection& c : host.connections) {
      if (c.id == id) return &c;
    }
    return nullptr;
  }

  std::uint16_t port_;
  double reopens_per_second_;
  double budget_ = 0;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::vector<Host> hosts_;
  std::size_t closed_ = 0;
};

// 4,100 connections that said hello and nothing more, from 17 addresses, filled two hosts of 2,000 and
// no honest player got in. Held beside them (whatever is closed opened again), honest players from
// addresses of their own get in and a pair meets: with the 17 addresses of the report, and from 130,
// which fill the host while each stays within its address's allowance of connections in no room.
TEST(EnetLimits, HonestPlayersGetInBesideFourThousandHeldConnections) {
  for (const std::size_t addresses : {17u, 130u}) {
    SCOPED_TRACE(std::to_string(addresses) + " addresses");
    support::RoomsProgram rooms;
    ASSERT_TRUE(rooms.started()) << rooms.Log();
    Holders holders(rooms.port(), 4100, addresses, 200);
    // Past the first rush, into the holders' steady state of reopening what is closed.
    const auto settle = std::chrono::steady_clock::now() + 10s;
    std::size_t most = 0;
    while (std::chrono::steady_clock::now() < settle) {
      holders.Pump();
      most = std::max(most, holders.connected());
      std::this_thread::sleep_for(1ms);
    }
    // Held as far as the service lets them: the host full (2,000), or every address's allowance (32).
    EXPECT_GE(most, std::min<std::size_t>(2000, addresses * 32) * 9 / 10) << "closed " << holders.closed();

    std::vector<Client> honest;
    for (int i = 0; i < 20; ++i)
      honest.push_back(Client::To(rooms.port(), "127.0.9." + std::to_string(i + 1)));
    const auto all_in = [&] {
      holders.Pump();
      return std::ranges::all_of(honest, [](const Client& c) { return c.welcomed || c.closed; });
    };
    EXPECT_TRUE(Until(honest, all_in, 20s));
    for (const Client& client : honest) {
      EXPECT_TRUE(client.welcomed);
      if (client.closed) ADD_FAILURE() << Name(*client.closed);
    }
    RoomOptions options;
    options.max_players = 2;
    honest[0].Send(JoinRandomRoom{2, options});
    honest[1].Send(JoinRandomRoom{2, options});
    EXPECT_TRUE(Until(honest, [&] {
      holders.Pump();
      return honest[0].Heard<RoomEntered>() && honest[1].Heard<RoomEntered>();
    })) << rooms.Log().substr(0, 2000);
    EXPECT_TRUE(rooms.program().running());
  }
}

// ---------------------------------------------------------------------------------------------------
// Guessed codes

// Eight guessers at 100 codes a second from 256 addresses found a waiting private room within ten
// seconds, each address within its own allowance. Here the same campaign (256 addresses, each a network
// of its own, a refused code tried again later) runs for 20 s against the real program, in which it would
// have reached the friend's code in 7 s: it does not, while the friend who types the code is let in at
// once, and a player behind a guesser's address still makes its own private room.
TEST(EnetLimits, AGuessAtPrivateCodesFromManyAddressesFindsNoWaitingRoom) {
  support::RoomsProgram rooms;
  ASSERT_TRUE(rooms.started()) << rooms.Log();
  RoomOptions secret;
  secret.max_players = 2;
  secret.visible = false;
  const auto entered = [](const Client& c) { return c.Heard<RoomEntered>() || c.closed.has_value(); };
  std::vector<Client> owner;
  owner.push_back(Client::To(rooms.port(), "127.0.8.1"));
  ASSERT_TRUE(Until(owner, [&] { return owner[0].welcomed; }));
  owner[0].Send(JoinOrCreateRoom{"1700", secret});
  ASSERT_TRUE(Until(owner, [&] { return entered(owner[0]); }));
  ASSERT_TRUE(owner[0].Heard<RoomEntered>());

  constexpr int kAddresses = 256;
  const auto address_of = [](int i) {
    return "127." + std::to_string(60 + i / 200) + "." + std::to_string(i % 200) + ".1";
  };
  std::vector<Client> guessers;
  for (int i = 0; i < kAddresses; ++i) guessers.push_back(Client::To(rooms.port(), address_of(i)));
  ASSERT_TRUE(Until(
      guessers, [&] { return std::ranges::all_of(guessers, [](const Client& c) { return c.welcomed; }); },
      30s));

  int next_code = 1000;
  std::deque<std::string> refused_codes;  // tried again before new ones
  std::vector<std::size_t> read(guessers.size(), 0);
  std::size_t looks = 0;
  std::size_t refusals = 0;
  bool found = false;
  std::vector<Client> friends;
  std::optional<std::chrono::steady_clock::time_point> friend_asked;
  std::optional<double> friend_wait;
  const auto start = std::chrono::steady_clock::now();
  auto next_guess = start;
  std::size_t turn = 0;
  while (std::chrono::steady_clock::now() - start < 20s) {
    const auto now = std::chrono::steady_clock::now();
    for (; next_guess <= now; next_guess += 10ms) {
      const std::size_t g = turn++ % guessers.size();
      if (guessers[g].closed) {
        guessers[g] = Client::To(rooms.port(), address_of(static_cast<int>(g)));
        read[g] = 0;
        continue;
      }
      if (!guessers[g].welcomed) continue;
      std::string code;
      if (!refused_codes.empty()) {
        code = refused_codes.front();
        refused_codes.pop_front();
      } else {
        code = std::to_string(next_code++);
      }
      guessers[g].Send(JoinRoom{code});
    }
    for (std::size_t g = 0; g < guessers.size(); ++g) {
      Client& guesser = guessers[g];
      guesser.Pump();
      for (; read[g] < guesser.inbox.size(); ++read[g]) {
        const Message& m = guesser.inbox[read[g]];
        if (std::holds_alternative<RoomEntered>(m)) found = true;
        if (const auto* failed = std::get_if<JoinFailed>(&m)) {
          if (failed->code == JoinError::kTooManyAttempts) {
            ++refusals;
            refused_codes.push_back(failed->room_name);
          } else {
            ++looks;
          }
        }
      }
    }
    owner[0].Pump();
    // Ten seconds in, the friend types the code.
    if (!friend_asked && now - start >= 10s) {
      friends.push_back(Client::To(rooms.port(), "127.0.8.2"));
      friend_asked = now;
    }
    if (!friends.empty()) {
      friends[0].Pump();
      if (friends[0].welcomed && friends[0].inbox.size() == 1 && !friends[0].Heard<RoomEntered>() &&
          !friends[0].Heard<JoinFailed>()) {
        friends[0].Send(JoinRoom{"1700"});
      }
      if (!friend_wait && friends[0].Heard<RoomEntered>()) {
        friend_wait = std::chrono::duration<double>(now - *friend_asked).count();
      }
    }
    std::this_thread::sleep_for(1ms);
  }
  std::printf("20 s of guessing from %d addresses: %zu looks, %zu refused, codes up to %d\n", kAddresses,
              looks, refusals, next_code - 1);
  EXPECT_FALSE(found) << looks << " looks";
  EXPECT_GT(refusals, 0u) << "the campaign never met a bound: it did not run";
  ASSERT_TRUE(friend_wait.has_value()) << "the friend was not let in";
  EXPECT_LT(*friend_wait, 2.0) << "connecting and joining took " << *friend_wait << " s";

  // A player behind a guesser's address, whose allowance the guesser spent, makes its private room.
  std::vector<Client> neighbour;
  neighbour.push_back(Client::To(rooms.port(), address_of(0)));
  ASSERT_TRUE(Until(neighbour, [&] { return neighbour[0].welcomed; }));
  neighbour[0].Send(JoinRoom{"1701"});
  ASSERT_TRUE(Until(neighbour, [&] { return neighbour[0].Heard<JoinFailed>(); }));
  neighbour[0].Send(JoinOrCreateRoom{"4242", secret});
  ASSERT_TRUE(Until(neighbour, [&] { return entered(neighbour[0]); }));
  EXPECT_TRUE(neighbour[0].Heard<RoomEntered>());
  EXPECT_FALSE(neighbour[0].closed.has_value());
}

}  // namespace
}  // namespace rooms::enet
