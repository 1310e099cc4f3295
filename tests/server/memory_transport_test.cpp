/*
 * Checks the simulated network under the room service: ordering, loss, latency, repeatability and
 * cut links. The first tests drive a memory::Hub directly with encoded frames and their own clock,
 * while the CutLinks tests go through the room fixture with a latency and a timeout set. Time
 * moves only when a test advances it, so arrivals can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

// What a client saw, with the hub time at which it was read.
struct Arrival {
  Micros at;
  Message message;
  friend bool operator==(const Arrival&, const Arrival&) = default;
};

// Two players in a room; the sender streams and calls every 10 ms for a second.
std::vector<Arrival> RunMatchTraffic(const memory::HubSettings& settings) {
  // Declared before the connections, so it is destroyed after them.
  memory::Hub hub(Settings{}, settings);
  Micros now{0};
  auto sender = hub.Open();
  auto receiver = hub.Open();
  std::vector<Arrival> seen;
  const auto step = [&] {
    // Advance takes the absolute hub time, not the length of the step.
    hub.Advance(now += 1ms);
    // Drained completely at each step, so that the recorded time is the step in which the frame
    // became readable.
    while (auto event = receiver->Poll()) {
      if (event->kind != memory::Connection::EventKind::kFrame) continue;
      seen.push_back(Arrival{now, Decode(event->frame).value()});
    }
    while (sender->Poll()) {
    }
  };
  const auto send = [](memory::Connection& c, const Message& m) { c.Send(ChannelFor(m), Encode(m)); };
  // Each pause of 300 ms lets the previous exchange finish: nothing can be sent before the
  // connection is up, and the room must exist before the receiver joins it.
  for (int i = 0; i < 300; ++i) step();
  send(*sender, Connect{"brevanta", "1.5"});
  send(*receiver, Connect{"brevanta", "1.5"});
  send(*sender, CreateRoom{std::string("room"), RoomOptions{}});
  for (int i = 0; i < 300; ++i) step();
  send(*receiver, JoinRoom{"room"});
  for (int i = 0; i < 300; ++i) step();
  // Creating view 1001 makes the sender its owner, and only an owner's poses are relayed.
  send(*sender, Instantiate{"Trajectory Dots", Vec3{}, Quat{}, {1001}, std::nullopt});
  for (int i = 0; i < 100; ++i) {
    // The loop counter travels as the call's argument and as the pose's sequence number, so the
    // receiver's record shows order, gaps and repeats.
    send(*sender, RemoteCall{1, "Seq", Target::kOthers, 0, {std::int64_t{i}}});
    send(*sender, StreamBatch{{StreamPose{1001, static_cast<std::uint32_t>(i),
                                          Vec3{static_cast<float>(i), 0, 0}, Quat{}}}});
    for (int k = 0; k < 10; ++k) step();
  }
  // Lets delayed frames arrive; without it the last calls could be missing from the count.
  for (int i = 0; i < 500; ++i) step();
  return seen;
}

memory::HubSettings Rough(std::uint64_t seed) {
  memory::HubSettings hub;
  hub.link.latency = 40ms;
  hub.link.jitter = 60ms;  // far more than the 10 ms between sends
  hub.link.unreliable_loss = 0.2;
  hub.seed = seed;
  return hub;
}

TEST(MemoryTransport, ReliableStaysInOrderAndUnreliableIsSequencedUnderJitter) {
  const std::vector<Arrival> seen = RunMatchTraffic(Rough(3));
  std::vector<std::int64_t> calls;
  std::vector<std::uint32_t> streamed;
  for (const Arrival& arrival : seen) {
    if (const auto* call = std::get_if<RelayedCall>(&arrival.message)) {
      calls.push_back(std::get<std::int64_t>(call->args.at(0)));
    }
    if (const auto* update = std::get_if<StreamBatchUpdate>(&arrival.message))
      streamed.push_back(update->poses.at(0).sequence);
  }
  // Every call, in order.
  ASSERT_EQ(calls.size(), 100u);
  for (std::int64_t i = 0; i < 100; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)], i);
  // Streaming: some lost or overtaken, never one older than the last delivered.
  EXPECT_LT(streamed.size(), 100u);
  // A lower bound as well, so that a stream which stalls early does not pass as mere loss.
  EXPECT_GT(streamed.size(), 20u);
  EXPECT_TRUE(std::is_sorted(streamed.begin(), streamed.end()));
  // Sorted still allows equal neighbours, such as 3, 5, 5. Ruling those out makes the sequence
  // strictly increasing, so no pose is delivered twice.
  EXPECT_EQ(std::adjacent_find(streamed.begin(), streamed.end()), streamed.end());
}

TEST(MemoryTransport, TheSameSeedGivesTheSameRun) {
  const std::vector<Arrival> first = RunMatchTraffic(Rough(11));
  const std::vector<Arrival> again = RunMatchTraffic(Rough(11));
  const std::vector<Arrival> other = RunMatchTraffic(Rough(12));
  // Compared whole (generated names and rejoin tokens included); printed only on failure, briefly.
  EXPECT_TRUE(first == again) << first.size() << " vs " << again.size() << " arrivals";
  // Shows that the seed really has an effect; otherwise the equality above would prove little.
  EXPECT_FALSE(first == other);
}

TEST(MemoryTransport, LatencyIsOneWayAndConnectingTakesARoundTrip) {
  memory::HubSettings settings;
  settings.link.latency = 25ms;
  memory::Hub hub(Settings{}, settings);
  auto connection = hub.Open();
  hub.Advance(49ms);
  EXPECT_EQ(connection->state(), memory::Connection::State::kConnecting);
  EXPECT_FALSE(connection->Send(Channel::kReliable, Encode(Ping{1}))) << "nothing goes out before connecting";
  // Connecting takes 25 ms each way, so the state changes at 50 and not yet at 49.
  hub.Advance(50ms);
  EXPECT_EQ(connection->state(), memory::Connection::State::kConnected);
  ASSERT_TRUE(connection->Poll().has_value());  // the connected event

  // Sent at 50 ms, at the server at 75, answered by 100: hence silence at 99 below.
  connection->Send(Channel::kReliable, Encode(Connect{"brevanta", "1.5"}));
  connection->Send(Channel::kReliable, Encode(Ping{7}));
  hub.Advance(99ms);
  EXPECT_FALSE(connection->Poll().has_value());
  hub.Advance(100ms);
  ASSERT_TRUE(connection->Poll().has_value());  // Welcome
  // Both requests used the reliable channel, so the replies come in the same order, Welcome first.
  const auto pong = connection->Poll();
  ASSERT_TRUE(pong.has_value());
  const Message message = Decode(pong->frame).value();
  ASSERT_TRUE(std::holds_alternative<Pong>(message));
  // Stamped when it reached the server, halfway.
  EXPECT_EQ(std::get<Pong>(message).server_time, 75);
}

class CutLinks : public RoomFixture {
 public:
  CutLinks() : RoomFixture(Settings{}, Timeout()) {}
  static memory::HubSettings Timeout() {
    memory::HubSettings hub;
    hub.link.latency = 10ms;
    hub.link.timeout = 5s;
    return hub;
  }
};

TEST_F(CutLinks, APlayerWhoStopsAnsweringIsReportedLeftWithinTheTimeout) {
  RoomOptions options;
  options.max_players = 2;
  RoomTestClient& a = AddClient("a");
  Enter(a, CreateRoom{std::string("room"), options});
  RoomTestClient& b = AddClient("b");
  Enter(b, JoinRoom{"room"});
  StepFor(100ms);
  // Drops what arrived during setup, so the checks below see only what follows the cut.
  a.Clear();

  b.connection().CutLink();
  b.Send(RemoteCall{1, "Lost", Target::kAll, 0, {}});  // swallowed by the dead link
  // Stops 10 ms short of the 5 s timeout, when neither side may have noticed anything yet.
  StepFor(4990ms, 10ms);
  EXPECT_FALSE(a.Last<PlayerLeft>().has_value());
  EXPECT_FALSE(b.closed());
  // Now 5020 ms after the cut: the 5000 ms timeout, 10 ms for the news to reach the other player,
  // and 10 ms to spare.
  StepFor(30ms, 10ms);
  ASSERT_TRUE(a.Last<PlayerLeft>().has_value());
  EXPECT_EQ(a.Last<PlayerLeft>()->actor, 2);
  EXPECT_TRUE(a.All<RelayedCall>().empty());
  // The frozen end reports the loss too, with its cause.
  EXPECT_EQ(b.close_cause(), DisconnectCause::kTimeout);
  // The master is still the master and alone in the room.
  EXPECT_FALSE(a.Last<MasterChanged>().has_value());
}

TEST_F(CutLinks, AClosedConnectionLeavesAtOnce) {
  RoomTestClient& a = AddClient("a");
  Enter(a, CreateRoom{std::string("room"), RoomOptions{}});
  RoomTestClient& b = AddClient("b");
  Enter(b, JoinRoom{"room"});
  a.Clear();
  b.connection().Close();
  EXPECT_TRUE(b.closed());
  // Two trips of 10 ms, to the server and on to the other player, far below the 5 s a silent link
  // would take.
  StepFor(20ms, 1ms);
  ASSERT_TRUE(a.Last<PlayerLeft>().has_value());
  EXPECT_EQ(a.Last<PlayerLeft>()->actor, 2);
}

}  // namespace
}  // namespace rooms::testing
