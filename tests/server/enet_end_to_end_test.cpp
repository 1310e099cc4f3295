// The whole service over real ENet on loopback: a server thread on an ephemeral port, two clients.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "protocol/codec.h"
#include "rooms_enet/enet_server.h"
#include "transport/enet_client.h"

namespace rooms::enet {
namespace {

using namespace protocol;
using transport::ClientHost;
using namespace std::chrono_literals;

// One client and everything it has heard. The inbox is never emptied, so counts taken from it run
// from the start of the connection.
struct Player {
  std::unique_ptr<ClientHost> host;
  ClientHost::ConnectionId id = 0;
  bool connected = false;
  std::optional<DisconnectCause> closed;
  std::deque<std::pair<Channel, Message>> inbox;

  void Pump() {
    host->Service(1ms, [this](const ClientHost::Event& event) {
      switch (event.kind) {
        case ClientHost::EventKind::kConnected:
          connected = true;
          break;
        case ClientHost::EventKind::kClosed:
          closed = event.cause;
          break;
        case ClientHost::EventKind::kFrame: {
          auto decoded = Decode(event.frame);
          // A failed assertion leaves only this callback: the frame is dropped, the test is marked
          // failed and pumping goes on.
          ASSERT_TRUE(decoded) << Name(decoded.error().code);
          inbox.emplace_back(event.channel, std::move(decoded).value());
          break;
        }
      }
    });
  }
  // The channel follows from the message type, so tests never name it. A refused send marks the
  // test failed but returns only from this method.
  void Send(const Message& message) {
    const auto frame = Encode(message);
    ASSERT_TRUE(host->Send(id, ChannelFor(message), frame));
    host->Flush();
  }
  // Copies the messages of one type in order of arrival, from both channels, and leaves the inbox
  // as it was. Index 0 is thus the first one ever received, not the latest.
  template <class T>
  std::vector<T> All() const {
    std::vector<T> out;
    for (const auto& [channel, message] : inbox) {
      if (const T* t = std::get_if<T>(&message)) out.push_back(*t);
    }
    return out;
  }
};

class EnetEndToEnd : public ::testing::Test {
 protected:
  void Start(int hosts) {
    ServerSettings settings;
    settings.port = 0;
    settings.hosts = hosts;
    settings.stats_interval = Micros::zero();
    std::string error;
    server_ = Server::Create(settings, Settings{}, error);
    ASSERT_NE(server_, nullptr) << error;
    // Port 0 lets the system choose, so the real ports are read back before the thread starts and
    // before any client needs them.
    ports_ = server_->ports();
    ASSERT_EQ(ports_.size(), static_cast<std::size_t>(hosts));
    thread_ = std::jthread([this](std::stop_token stop) { server_->Run(stop); });
  }
  // Also runs after a test that has already stopped the server; clearing an empty thread and a
  // null pointer again does nothing.
  void TearDown() override {
    thread_ = {};  // stops and joins before the server goes
    server_.reset();
  }

  // Only starts the connection: connected turns true in a later Pump, so callers wait with Until
  // before they send.
  Player Join(std::size_t port_index = 0) {
    Player player;
    std::string error;
    player.host = ClientHost::Create(1, error);
    EXPECT_NE(player.host, nullptr) << error;
    player.id = player.host->Connect(transport::Endpoint{"127.0.0.1", ports_.at(port_index)}).value();
    return player;
  }

  // Pumps every player until `done` holds or five seconds pass.
  template <class Done>
  bool Until(std::initializer_list<Player*> players, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Players are serviced only here, on the test's thread. One left out of the list receives
      // nothing during the wait.
      for (Player* p : players) p->Pump();
      if (done()) return true;
    }
    return false;
  }

  // Declared before thread_, so the thread is stopped and joined first on destruction too, while
  // the server it runs still exists.
  std::unique_ptr<Server> server_;
  std::vector<std::uint16_t> ports_;
  std::jthread thread_;
};

TEST_F(EnetEndToEnd, TwoClientsMeetInARandomRoomAndPlay) {
  Start(1);
  Player a = Join();
  Player b = Join();
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.connected && b.connected; }));
  for (Player* p : {&a, &b}) p->Send(Connect{"brevanta", "1.5"});
  ASSERT_TRUE(Until({&a, &b}, [&] { return !a.All<Welcome>().empty() && !b.All<Welcome>().empty(); }));

  // The first player finds no room and makes one; the second joins it.
  a.Send(SetNickName{"Ana"});
  a.Send(JoinRandomRoom{2});
  ASSERT_TRUE(Until({&a}, [&] { return !a.All<JoinFailed>().empty(); }));
  EXPECT_EQ(a.All<JoinFailed>()[0].code, JoinError::kNoRandomRoom);
  RoomOptions options;
  options.max_players = 2;
  // No name is given, so the second player gets in through the random join.
  a.Send(CreateRoom{std::nullopt, options});
  ASSERT_TRUE(Until({&a}, [&] { return !a.All<RoomEntered>().empty(); }));
  b.Send(JoinRandomRoom{2});
  ASSERT_TRUE(
      Until({&a, &b}, [&] { return !b.All<RoomEntered>().empty() && !a.All<PlayerEntered>().empty(); }));
  // The second to enter is actor 2, and the room's maker is actor 1 and master. Her nickname was
  // set before she made the room, so it is already in the list the newcomer receives.
  const RoomEntered entered = b.All<RoomEntered>()[0];
  EXPECT_EQ(entered.actor, 2);
  EXPECT_EQ(entered.master, 1);
  EXPECT_EQ(entered.actors.at(0).nick_name, "Ana");
  EXPECT_GT(entered.server_time, 0);

  // Creation, then a burst of calls both ways, then streamed positions on the unreliable channel: the
  // forty dots of the aiming line in one batch, longer than one datagram.
  std::vector<std::int32_t> views;
  // 41 ids: 1001, then the forty from 1002 to 1041 that the batches below move.
  for (std::int32_t v = 1001; v <= 1041; ++v) views.push_back(v);
  a.Send(Instantiate{"Trajectory Dots", Vec3{}, Quat{}, views, std::nullopt});
  // Each call carries its own index, which lets the receiving side check order as well as number.
  for (int i = 0; i < 50; ++i) a.Send(RemoteCall{1, "Seq", Target::kOthers, 0, {std::int64_t{i}}});
  // Addressed to actor 1 alone, so it does not add to the fifty calls that b counts.
  b.Send(RemoteCall{1, "BallStopped", Target::kActor, 1, {}});
  for (std::uint32_t i = 0; i < 5; ++i) {
    StreamBatch batch;
    for (std::int32_t v = 1002; v <= 1041; ++v)
      batch.poses.push_back(StreamPose{v, i, Vec3{1, 0, static_cast<float>(i)}, Quat{}});
    // Guards the test itself: if the encoding shrank below this size, the batches would no longer
    // exercise fragmentation.
    ASSERT_GT(Encode(batch).size(), 1500u);
    a.Send(batch);
  }
  // The calls are reliable and must arrive in exact number. Batches may be lost, so one of the
  // five is enough.
  ASSERT_TRUE(Until({&a, &b}, [&] {
    return b.All<RelayedCall>().size() == 50 && a.All<RelayedCall>().size() == 1 &&
           !b.All<StreamBatchUpdate>().empty();
  }));
  // However many batches arrived, each must be whole: forty poses, ending with view 1041.
  for (const StreamBatchUpdate& update : b.All<StreamBatchUpdate>()) {
    EXPECT_EQ(update.sender, 1);
    ASSERT_EQ(update.poses.size(), 40u);
    EXPECT_EQ(update.poses.back().view_id, 1041);
  }
  // The wait did not ask for this message, but it was sent before the calls on the same ordered
  // channel, so it has arrived if they have.
  ASSERT_EQ(b.All<Instantiated>().size(), 1u);
  EXPECT_EQ(b.All<Instantiated>()[0].object.creator, 1);
  const auto calls = b.All<RelayedCall>();
  for (std::int64_t i = 0; i < 50; ++i) {
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].sender, 1);
    EXPECT_EQ(std::get<std::int64_t>(calls[static_cast<std::size_t>(i)].args.at(0)), i);
  }
  EXPECT_EQ(a.All<RelayedCall>()[0].method, "BallStopped");
  EXPECT_EQ(a.All<RelayedCall>()[0].sender, 2);
  // Covers the whole inbox since the connection began, not just the burst.
  for (const auto& [channel, message] : b.inbox) {
    EXPECT_EQ(channel,
              std::holds_alternative<StreamBatchUpdate>(message) ? Channel::kUnreliable : Channel::kReliable);
  }

  // Garbage closes its sender with the cause, over the wire; the other player is told it left.
  const std::vector<std::uint8_t> garbage = {0xc1, 0xc1, 0xc1};
  // Goes straight to the host, because Player::Send accepts only a message it can encode.
  ASSERT_TRUE(b.host->Send(b.id, Channel::kReliable, garbage));
  b.host->Flush();
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.closed.has_value() && !a.All<PlayerLeft>().empty(); }));
  // The cause arrives twice, with the close event and in a notice message, and both must agree.
  EXPECT_EQ(*b.closed, DisconnectCause::kMalformedMessage);
  EXPECT_EQ(b.All<DisconnectNotice>().at(0).cause, DisconnectCause::kMalformedMessage);
  EXPECT_EQ(a.All<PlayerLeft>()[0].actor, 2);

  // The server is still up for the one who stayed.
  a.Send(Ping{5});
  ASSERT_TRUE(Until({&a}, [&] { return !a.All<Pong>().empty(); }));
  EXPECT_EQ(a.All<Pong>()[0].client_time, 5);
}

// One server listens on two ports with a client on each, so all they exchange has to cross between
// its hosts.
TEST_F(EnetEndToEnd, PlayersOnDifferentPortsShareRoomsAndShutdownReachesThem) {
  Start(2);
  Player a = Join(0);
  Player b = Join(1);
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.connected && b.connected; }));
  for (Player* p : {&a, &b}) p->Send(Connect{"brevanta", "1.5"});
  RoomOptions options;
  options.max_players = 2;
  options.visible = false;
  options.empty_room_ttl_ms = 120000;
  a.Send(JoinOrCreateRoom{"4821", options});
  ASSERT_TRUE(Until({&a}, [&] { return !a.All<RoomEntered>().empty(); }));
  b.Send(JoinOrCreateRoom{"4821", options});
  ASSERT_TRUE(
      Until({&a, &b}, [&] { return !b.All<RoomEntered>().empty() && !a.All<PlayerEntered>().empty(); }));
  // Both sent the same request. False here shows that b found the room made through the other port
  // instead of making a second one under the same name.
  EXPECT_FALSE(b.All<RoomEntered>()[0].created);
  b.Send(RemoteCall{1, "ShowMessage", Target::kAll, 0, {std::string("hi"), std::int64_t{2}}});
  ASSERT_TRUE(Until({&a}, [&] { return !a.All<RelayedCall>().empty(); }));
  EXPECT_EQ(a.All<RelayedCall>()[0].sender, 2);

  // Stopping the server tells both, with the cause, rather than leaving them to time out. The clients
  // keep running meanwhile, as they would on their own devices, so they can answer the disconnect.
  std::thread stopping([this] {
    thread_ = {};
    server_.reset();
  });
  // The result is kept, not asserted at once: a failed assertion would leave the test with the
  // thread unjoined, which ends the program, and TearDown would touch the same members as that
  // thread.
  const bool closed = Until({&a, &b}, [&] { return a.closed.has_value() && b.closed.has_value(); });
  stopping.join();
  ASSERT_TRUE(closed);
  EXPECT_EQ(a.All<DisconnectNotice>().at(0).cause, DisconnectCause::kServerShutdown);
  EXPECT_EQ(*a.closed, DisconnectCause::kServerShutdown);
  EXPECT_EQ(*b.closed, DisconnectCause::kServerShutdown);
  // Both are told before either could hear that the other left.
  for (const Player* p : {&a, &b}) {
    EXPECT_TRUE(p->All<PlayerLeft>().empty());
    EXPECT_TRUE(p->All<MasterChanged>().empty());
  }
}

TEST(EnetServerSettings, APortInUseIsReported) {
  ServerSettings settings;
  settings.port = 0;
  std::string error;
  auto first = Server::Create(settings, Settings{}, error);
  ASSERT_NE(first, nullptr) << error;
  // The first server stays alive to the end of the test, so its socket still holds this port when
  // the second one asks for it.
  settings.port = first->ports().front();
  EXPECT_EQ(Server::Create(settings, Settings{}, error), nullptr);
  EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

}  // namespace
}  // namespace rooms::enet
