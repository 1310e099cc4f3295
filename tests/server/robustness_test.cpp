#include <gtest/gtest.h>

#include <msgpack.hpp>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

std::vector<std::uint8_t> Packed(const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& write) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  write(packer);
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return {data, data + buffer.size()};
}

std::vector<std::uint8_t> WithVersion(std::uint32_t version) {
  std::vector<std::uint8_t> frame = Encode(Ping{1});
  // The version is the map's first value: {"v": 2, ...} -> 0x8? 0xa1 'v' 0x02.
  EXPECT_EQ(frame.at(3), kProtocolVersion);
  frame.at(3) = static_cast<std::uint8_t>(version);
  return frame;
}

// Two players keep playing while a third connection, in their room, misbehaves.
class Robustness : public RoomFixture {
 public:
  void SetUp() override { Seat(); }
  void Seat() {
    RoomOptions options;
    options.max_players = 4;
    a_ = &AddClient("a");
    Enter(*a_, CreateRoom{std::string("room"), options});
    b_ = &AddClient("b");
    Enter(*b_, JoinRoom{"room"});
  }
  // a and b still exchange a call both ways.
  void ExpectServed() {
    a_->Clear();
    b_->Clear();
    a_->Send(RemoteCall{1, "Ping", Target::kOthers, 0, {}});
    b_->Send(RemoteCall{1, "Pong", Target::kOthers, 0, {}});
    Step();
    ASSERT_EQ(b_->All<RelayedCall>().size(), 1u);
    ASSERT_EQ(a_->All<RelayedCall>().size(), 1u);
    EXPECT_EQ(b_->All<RelayedCall>()[0].method, "Ping");
    EXPECT_EQ(a_->All<RelayedCall>()[0].method, "Pong");
  }
  RoomTestClient* a_ = nullptr;
  RoomTestClient* b_ = nullptr;
};

TEST_F(Robustness, MalformedFramesCloseOnlyTheirSender) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    DisconnectCause cause;
  };
  std::vector<std::uint8_t> truncated = Encode(RemoteCall{1, "MoveStriker", Target::kAll, 0, {Vec3{}}});
  truncated.resize(truncated.size() / 2);
  const std::vector<Case> cases = {
      {"random bytes", {0xc1, 0x00, 0xff, 0x13}, DisconnectCause::kMalformedMessage},
      {"an empty frame", {}, DisconnectCause::kMalformedMessage},
      {"a truncated call", truncated, DisconnectCause::kMalformedMessage},
      {"a bare integer", {0x2a}, DisconnectCause::kMalformedMessage},
      {"a frame over the size limit", std::vector<std::uint8_t>(9000, 0x90),
       DisconnectCause::kMessageTooLarge},
      {"another protocol version", WithVersion(9), DisconnectCause::kProtocolMismatch},
      {"a client of the version before", WithVersion(kProtocolVersion - 1),
       DisconnectCause::kProtocolMismatch},
      {"an unknown message type", Packed([](auto& p) {
         p.pack_map(2);
         p.pack(std::string("v"));
         p.pack(kProtocolVersion);
         p.pack(std::string("t"));
         p.pack(63);
       }),
       DisconnectCause::kMalformedMessage},
      {"nesting as deep as the frame allows", Packed([](auto& p) {
         for (int i = 0; i < 4000; ++i) p.pack_array(1);
         p.pack_nil();
       }),
       DisconnectCause::kMalformedMessage},
      {"a string claiming four gigabytes",
       {0xdb, 0xff, 0xff, 0xff, 0xff, 0x41},
       DisconnectCause::kMalformedMessage},
      {"an event only the server sends", Encode(PlayerLeft{0, 1, false}),
       DisconnectCause::kProtocolViolation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomTestClient& bad = AddClient("bad");
    Enter(bad, JoinRoom{"room"});
    bad.SendRaw(c.frame);
    Step();
    EXPECT_TRUE(bad.closed());
    EXPECT_EQ(bad.close_cause(), c.cause);
    // Its last message says why, before the connection closes.
    ASSERT_TRUE(bad.Last<DisconnectNotice>().has_value());
    EXPECT_EQ(bad.Last<DisconnectNotice>()->cause, c.cause);
    // The room saw it leave for good, and play goes on.
    ASSERT_TRUE(a_->Last<PlayerLeft>().has_value());
    EXPECT_FALSE(a_->Last<PlayerLeft>()->inactive);
    ExpectServed();
  }
  EXPECT_EQ(hub().service().stats().peers, 2u);
}

TEST_F(Robustness, AFloodingPeerIsClosedAndASteadyOneIsNot) {
  RoomTestClient& steady = AddClient("steady");
  Enter(steady, JoinRoom{"room"});
  // 100 messages a second for ten seconds: under the default allowance of 120, though each is a stream
  // batch as full as a frame may be, because a batch counts as one message however many poses it holds.
  StreamBatch full;
  full.poses.resize(MaxStreamPoses(settings_.limits), StreamPose{1, 0, Vec3{}, Quat{}});
  ASSERT_GT(full.poses.size(), 100u);
  for (int i = 0; i < 1000; ++i) {
    for (StreamPose& pose : full.poses) pose.sequence = static_cast<std::uint32_t>(i);
    steady.Send(full);
    Step(10ms);
  }
  EXPECT_FALSE(steady.closed());

  RoomTestClient& flood = AddClient("flood");
  Enter(flood, JoinRoom{"room"});
  a_->Clear();
  for (int i = 0; i < 1000; ++i) flood.Send(RemoteCall{1, "Spam", Target::kAll, 0, {std::int64_t{i}}});
  Step();
  EXPECT_EQ(flood.close_cause(), DisconnectCause::kMessageRateExceeded);
  // It got its burst through and no more.
  const std::size_t delivered = a_->All<RelayedCall>().size();
  EXPECT_GT(delivered, 0u);
  EXPECT_LE(delivered, 240u);
  ExpectServed();
  EXPECT_FALSE(steady.closed());
}

TEST_F(Robustness, ConnectionRules) {
  // A connection that never says Connect is closed after the handshake timeout.
  clients_.push_back(std::make_unique<RoomTestClient>(hub().Open()));
  RoomTestClient& silent = *clients_.back();
  Step();
  ASSERT_TRUE(silent.connected());
  // Operations before Connect are refused, not acted on.
  silent.Send(JoinRandomRoom{2});
  Step();
  ASSERT_TRUE(silent.Last<ServerError>().has_value());
  EXPECT_EQ(silent.Last<ServerError>()->code, ErrorCode::kNotConnected);
  StepFor(9900ms, 100ms);
  EXPECT_FALSE(silent.closed());
  StepFor(200ms, 100ms);
  EXPECT_EQ(silent.close_cause(), DisconnectCause::kHandshakeTimeout);

  // Connect twice.
  a_->Send(Connect{"brevanta", "1.5"});
  Step();
  ASSERT_TRUE(a_->Last<ServerError>().has_value());
  EXPECT_EQ(a_->Last<ServerError>()->code, ErrorCode::kAlreadyConnected);
  ExpectServed();
}

TEST(RobustnessLimits, PeerAndApplicationLimits) {
  Settings settings;
  settings.max_peers = 2;
  settings.app_ids = {"brevanta"};
  memory::Hub hub(settings);
  Micros now{0};
  const auto step = [&] { hub.Advance(now += 1ms); };

  auto first = hub.Open();
  auto second = hub.Open();
  auto third = hub.Open();
  step();
  step();
  EXPECT_EQ(first->state(), memory::Connection::State::kConnected);
  EXPECT_EQ(second->state(), memory::Connection::State::kConnected);
  // The third was accepted by the transport, then told the server is full.
  std::optional<DisconnectCause> cause;
  while (auto event = third->Poll()) {
    if (event->kind == memory::Connection::EventKind::kClosed) cause = event->cause;
  }
  EXPECT_EQ(cause, DisconnectCause::kServerFull);

  // Another application is turned away.
  second->Send(Channel::kReliable, Encode(Connect{"other-game", "1.0"}));
  step();
  EXPECT_EQ(second->state(), memory::Connection::State::kClosed);
  first->Send(Channel::kReliable, Encode(Connect{"brevanta", "1.5"}));
  step();
  EXPECT_EQ(first->state(), memory::Connection::State::kConnected);
}

TEST_F(Robustness, ShutdownTellsEveryone) {
  hub().service().Shutdown();
  Step();
  EXPECT_EQ(a_->close_cause(), DisconnectCause::kServerShutdown);
  EXPECT_EQ(b_->close_cause(), DisconnectCause::kServerShutdown);
}

}  // namespace
}  // namespace rooms::testing
