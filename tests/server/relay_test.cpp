/*
 * Checks how a room server relays remote calls between clients: who gets a call, in what order and
 * under which sender number. Clients send operations, the fixture is stepped forward, and the
 * tests then read the events each client has collected. The links have delay, so a result can be
 * read only after enough steps. SetUp lets the players join one by one, which fixes the actor
 * numbers 1, 2 and 3 that the tests use as targets and senders.
 */
#include <gtest/gtest.h>

#include <msgpack.hpp>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

// Three players over links with latency and jitter, so ordering is not an accident of zero delay.
class Relay : public RoomFixture {
 public:
  Relay() : RoomFixture(Settings{}, Jittery()) {}
  // Static because the constructor calls it to build the argument for the base class, before this
  // object's own members exist.
  static memory::HubSettings Jittery() {
    memory::HubSettings hub;
    // If jitter adds its full 15ms each way, a request and its answer take 70ms, which still fits
    // in the 100ms waits used below.
    hub.link.latency = 20ms;
    hub.link.jitter = 15ms;
    hub.seed = 7;
    return hub;
  }

  // Each join is given time to finish before the next client is added, so the numbers follow the
  // order a, b, c. The final Clear drops the events of joining, leaving each test with only what
  // it causes itself.
  void SetUp() override {
    RoomOptions options;
    options.max_players = 3;
    a_ = &AddClientSettled("a");
    a_->Send(CreateRoom{std::string("room"), options});
    StepFor(100ms);
    b_ = &AddClientSettled("b");
    b_->Send(JoinRoom{"room"});
    StepFor(100ms);
    c_ = &AddClientSettled("c");
    c_->Send(JoinRoom{"room"});
    StepFor(100ms);
    ASSERT_EQ(a_->actor, 1);
    ASSERT_EQ(b_->actor, 2);
    ASSERT_EQ(c_->actor, 3);
    for (auto* client : {a_, b_, c_}) client->Clear();
  }

  // Lets the link open first, then sends Connect ahead of the nickname and takes the Welcome out
  // of the client's record. The returned reference survives later additions, because the list
  // holds unique_ptrs and the clients themselves do not move.
  RoomTestClient& AddClientSettled(const std::string& nick) {
    clients_.push_back(std::make_unique<RoomTestClient>(hub().Open()));
    RoomTestClient& client = *clients_.back();
    StepFor(100ms);
    client.Send(Connect{"brevanta", "1.5"});
    client.Send(SetNickName{nick});
    StepFor(100ms);
    client.Take<Welcome>();
    return client;
  }

  // The sequence number travels as the first argument, where Calls reads it back; the other two
  // are there to check that arguments arrive unchanged.
  static RemoteCall Call(std::int32_t seq, Target target, std::int32_t actor = 0) {
    return RemoteCall{1, "Seq", target, actor, {std::int64_t{seq}, Vec3{1, 2, 3}, std::string("x")}};
  }

  // (sender, seq) of every relayed call a client got, in arrival order.
  static std::vector<std::pair<std::int32_t, std::int64_t>> Calls(const RoomTestClient& client) {
    std::vector<std::pair<std::int32_t, std::int64_t>> out;
    for (const RelayedCall& call : client.All<RelayedCall>()) {
      // Works only for calls made by Call: a missing first argument or one that is not an integer
      // throws.
      out.emplace_back(call.sender, std::get<std::int64_t>(call.args.at(0)));
    }
    return out;
  }

  RoomTestClient* a_ = nullptr;
  RoomTestClient* b_ = nullptr;
  RoomTestClient* c_ = nullptr;
};

TEST_F(Relay, CallsArriveInSendingOrderPerSenderWithTheirTargets) {
  // a alternates targets; b sends to everyone at the same time; each frame a millisecond apart.
  const std::vector<RemoteCall> from_a = {Call(0, Target::kAll),       Call(1, Target::kOthers),
                                          Call(2, Target::kActor, 2),  Call(3, Target::kActor, 3),
                                          Call(4, Target::kActor, 1),  Call(5, Target::kAll),
                                          Call(6, Target::kActor, 99), Call(7, Target::kOthers)};
  // Forty rounds run the eight patterns five times, with the round as sequence number in place of
  // the pattern's own. Round 10 uses pattern 2, a call to actor 2 numbered 10.
  for (std::size_t i = 0; i < 40; ++i) {
    a_->Send(from_a[i % from_a.size()].target == Target::kActor
                 ? Call(static_cast<std::int32_t>(i), Target::kActor, from_a[i % from_a.size()].target_actor)
                 : Call(static_cast<std::int32_t>(i), from_a[i % from_a.size()].target));
    b_->Send(Call(static_cast<std::int32_t>(1000 + i), Target::kAll));
    Step();
  }
  StepFor(200ms);

  std::vector<std::pair<std::int32_t, std::int64_t>> expect_b;
  std::vector<std::pair<std::int32_t, std::int64_t>> expect_c;
  for (std::int64_t i = 0; i < 40; ++i) {
    const RemoteCall& pattern = from_a[static_cast<std::size_t>(i) % from_a.size()];
    // In each cycle b gets patterns 0, 1, 2, 5 and 7, and c gets 3 in place of 2, so each expects
    // 25 calls. The calls to actor 1 and to the absent actor 99 reach neither.
    const bool to_b = pattern.target != Target::kActor || pattern.target_actor == 2;
    const bool to_c = pattern.target != Target::kActor || pattern.target_actor == 3;
    if (to_b) expect_b.emplace_back(1, i);
    if (to_c) expect_c.emplace_back(1, i);
  }
  // Order is compared per sender, since calls from a and b may interleave differently at each
  // receiver.
  const auto only = [](std::vector<std::pair<std::int32_t, std::int64_t>> calls, std::int32_t sender) {
    std::erase_if(calls, [&](const auto& call) { return call.first != sender; });
    return calls;
  };
  EXPECT_EQ(only(Calls(*b_), 1), expect_b);
  EXPECT_EQ(only(Calls(*c_), 1), expect_c);
  // b's broadcasts reach a and c in order, never b itself: "all" already ran on the sender.
  std::vector<std::pair<std::int32_t, std::int64_t>> from_b;
  for (std::int64_t i = 0; i < 40; ++i) from_b.emplace_back(2, 1000 + i);
  EXPECT_EQ(only(Calls(*a_), 2), from_b);
  EXPECT_EQ(only(Calls(*c_), 2), from_b);
  // This includes the calls a addressed to its own number: they are not sent back to it either.
  EXPECT_TRUE(only(Calls(*a_), 1).empty());
  EXPECT_TRUE(only(Calls(*b_), 2).empty());

  // Arguments arrive as sent.
  const RelayedCall first = b_->All<RelayedCall>().front();
  // The first call may come from either sender, which is harmless as both use the same view,
  // method and trailing arguments.
  EXPECT_EQ(first.view_id, 1);
  EXPECT_EQ(first.method, "Seq");
  EXPECT_EQ(first.args.at(1), (Value{Vec3{1, 2, 3}}));
  EXPECT_EQ(first.args.at(2), Value{std::string("x")});
}

TEST_F(Relay, AnInactiveActorIsNotCalled) {
  RoomOptions options;
  options.max_players = 2;
  // One minute is far longer than the test waits, so y stays in the room as inactive and is not
  // removed.
  options.player_ttl_ms = 60000;
  Reset();
  RoomTestClient& x = AddClientSettled("x");
  x.Send(CreateRoom{std::string("ttl"), options});
  StepFor(100ms);
  RoomTestClient& y = AddClientSettled("y");
  y.Send(JoinRoom{"ttl"});
  StepFor(100ms);
  y.Send(LeaveRoom{true});
  StepFor(100ms);
  ASSERT_TRUE(x.Last<PlayerLeft>().has_value());
  EXPECT_TRUE(x.Last<PlayerLeft>()->inactive);
  // Drops what y received before leaving, so that any call found afterwards must have been relayed
  // to an inactive actor.
  y.Clear();
  x.Send(Call(1, Target::kActor, 2));
  x.Send(Call(2, Target::kOthers));
  StepFor(100ms);
  EXPECT_TRUE(y.All<RelayedCall>().empty());
  // Calling an inactive actor is no offence: the call goes nowhere and the caller stays connected.
  EXPECT_FALSE(x.closed());
}

// Builds a RemoteCall frame by hand with one extra key, the way a cheating client would try it.
std::vector<std::uint8_t> CallWithSender(std::int32_t claimed_sender) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> p(buffer);
  // Seven regular fields plus "sender". The count has to match the pairs packed below, or the
  // frame would be refused for being broken and not for the extra key.
  p.pack_map(8);
  p.pack(std::string("v"));
  p.pack(kProtocolVersion);
  p.pack(std::string("t"));
  p.pack(static_cast<int>(MessageType::kRemoteCall));
  p.pack(std::string("view"));
  p.pack(1);
  p.pack(std::string("m"));
  p.pack(std::string("GoaledSoccer"));
  p.pack(std::string("to"));
  p.pack(static_cast<int>(Target::kAll));
  p.pack(std::string("actor"));
  p.pack(0);
  p.pack(std::string("args"));
  p.pack_array(0);
  p.pack(std::string("sender"));
  p.pack(claimed_sender);
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return {data, data + buffer.size()};
}

TEST_F(Relay, TheSenderIsStampedByTheServerAndCannotBeSpoofed) {
  // An honest call names its real sender.
  c_->Send(RemoteCall{1, "GoaledSoccer", Target::kAll, 0, {std::int64_t{3}}});
  StepFor(100ms);
  ASSERT_EQ(a_->All<RelayedCall>().size(), 1u);
  EXPECT_EQ(a_->All<RelayedCall>().front().sender, 3);

  // A call carrying a sender of its own choosing is not a valid operation at all.
  a_->Clear();
  b_->Clear();
  // Sent as raw bytes, because the RemoteCall type has no member for a sender.
  c_->SendRaw(CallWithSender(1));
  StepFor(100ms);
  EXPECT_TRUE(a_->All<RelayedCall>().empty());
  EXPECT_TRUE(b_->All<RelayedCall>().empty());
  EXPECT_EQ(c_->close_cause(), DisconnectCause::kMalformedMessage);

  // Nor can a client hand the server a relayed event already "stamped" with someone else.
  b_->Send(RelayedCall{0, 1, 1, "GoaledSoccer", {std::int64_t{1}}});
  StepFor(100ms);
  EXPECT_TRUE(a_->All<RelayedCall>().empty());
  // This frame was encoded normally and can be decoded, but a client may not send that type, hence
  // a different cause than for the hand-built one.
  EXPECT_EQ(b_->close_cause(), DisconnectCause::kProtocolViolation);

  // The room saw both cheaters leave and a keeps being served.
  const auto left = a_->All<PlayerLeft>();
  ASSERT_EQ(left.size(), 2u);
  // c was cut off first and b second, and a's record was last cleared before both, so the two
  // departures appear in that order.
  EXPECT_EQ(left[0].actor, 3);
  EXPECT_EQ(left[1].actor, 2);
  a_->Send(Ping{42});
  StepFor(100ms);
  ASSERT_TRUE(a_->Last<Pong>().has_value());
  EXPECT_EQ(a_->Last<Pong>()->client_time, 42);
}

TEST_F(Relay, CallsOutsideARoomAreRefused) {
  // Connected and named but in no room, so the call has nobody to go to. The server answers with
  // an error that names the refused operation.
  RoomTestClient& lone = AddClientSettled("lone");
  lone.Send(Call(1, Target::kAll));
  StepFor(100ms);
  ASSERT_TRUE(lone.Last<ServerError>().has_value());
  EXPECT_EQ(lone.Last<ServerError>()->code, ErrorCode::kNotInRoom);
  EXPECT_EQ(lone.Last<ServerError>()->operation, MessageType::kRemoteCall);
  EXPECT_TRUE(a_->All<RelayedCall>().empty());
}

}  // namespace
}  // namespace rooms::testing
