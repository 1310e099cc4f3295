// What strangers can make the ENet transport hold, over real sockets on loopback: fake connection
// requests, frames far over the limit, and more peers than one host serves.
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
#include <random>
#include <sstream>
#include <thread>

#include "protocol/codec.h"
#include "rooms_enet/enet_server.h"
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

  static Client To(std::uint16_t port) {
    Client client;
    std::string error;
    client.host = ClientHost::Create(1, error);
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
    peers.push_back(enet_host_connect(hosts.back(), &server, kChannelCount, 0));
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

}  // namespace
}  // namespace rooms::enet
