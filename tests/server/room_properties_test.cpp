#include <gtest/gtest.h>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

class RoomProperties : public RoomFixture {
 public:
  RoomProperties() : RoomFixture(Settings{}, Latency()) {}
  static memory::HubSettings Latency() {
    memory::HubSettings hub;
    hub.link.latency = 30ms;
    return hub;
  }
  void SetUp() override {
    RoomOptions options;
    options.max_players = 2;
    a_ = &AddClient("a");
    a_->Send(CreateRoom{std::string("room"), options});
    StepFor(100ms, 1ms);
    b_ = &AddClient("b");
    b_->Send(JoinRoom{"room"});
    StepFor(100ms, 1ms);
    a_->Clear();
    b_->Clear();
  }
  RoomTestClient* a_ = nullptr;
  RoomTestClient* b_ = nullptr;
};

// The turn manager's pattern: begin turn n+1 only if the room still says n, and let the server stamp
// the start, so both devices count down from the same instant.
SetRoomProperties BeginTurn(std::int64_t current, std::int64_t next) {
  SetRoomProperties set;
  set.properties = {{"turn", std::int64_t{next}}};
  set.expected = PropertyMap{{"turn", current == 0 ? Value{} : Value{current}}};
  set.stamp_server_time = {"turn_start"};
  return set;
}

TEST_F(RoomProperties, CompareAndSetLetsExactlyOneTurnBegin) {
  // Both devices try to begin turn 1 at the same moment.
  const std::int64_t sent = std::chrono::duration_cast<std::chrono::milliseconds>(now_).count();
  a_->Send(BeginTurn(0, 1));
  b_->Send(BeginTurn(0, 1));
  StepFor(100ms, 1ms);

  const auto a_changes = a_->All<RoomPropertiesChanged>();
  const auto b_changes = b_->All<RoomPropertiesChanged>();
  ASSERT_EQ(a_changes.size(), 1u);
  ASSERT_EQ(b_changes.size(), 1u);
  EXPECT_EQ(a_changes[0], b_changes[0]);
  EXPECT_EQ(a_changes[0].sender, 1);  // first to arrive
  EXPECT_EQ(a_changes[0].properties.at("turn"), Value{std::int64_t{1}});
  // The start is the server's time when the change applied: one latency after the send.
  const auto start = std::get<std::int64_t>(a_changes[0].properties.at("turn_start"));
  EXPECT_EQ(start, a_changes[0].server_time);
  EXPECT_EQ(start, sent + 30);

  const auto refused = b_->Last<ServerError>();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->code, ErrorCode::kPropertyMismatch);
  EXPECT_EQ(refused->operation, MessageType::kSetRoomProperties);
  EXPECT_FALSE(a_->Last<ServerError>().has_value());

  // The loser, now up to date, begins the next turn.
  b_->Send(BeginTurn(1, 2));
  StepFor(100ms, 1ms);
  ASSERT_EQ(a_->All<RoomPropertiesChanged>().size(), 2u);
  EXPECT_EQ(a_->Last<RoomPropertiesChanged>()->properties.at("turn"), Value{std::int64_t{2}});
  EXPECT_EQ(a_->Last<RoomPropertiesChanged>()->sender, 2);
}

TEST_F(RoomProperties, ExpectedValuesTable) {
  a_->Send(SetRoomProperties{{{"k", std::int64_t{1}}, {"s", std::string("x")}}, std::nullopt, {}, {}, {}});
  StepFor(100ms, 1ms);
  struct Case {
    const char* name;
    PropertyMap expected;
    bool applies;
  };
  const std::vector<Case> cases = {
      {"equal value", {{"k", std::int64_t{1}}}, true},
      {"different value", {{"k", std::int64_t{2}}}, false},
      {"same number, other type", {{"k", 1.0}}, false},
      {"absent key expected absent", {{"missing", std::monostate{}}}, true},
      {"present key expected absent", {{"k", std::monostate{}}}, false},
      {"absent key expected present", {{"missing", std::int64_t{0}}}, false},
      {"all of several must hold", {{"k", std::int64_t{1}}, {"s", std::string("y")}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a_->Clear();
    b_->Clear();
    a_->Send(SetRoomProperties{{{"probe", true}}, c.expected, {}, {}, {}});
    StepFor(100ms, 1ms);
    EXPECT_EQ(b_->All<RoomPropertiesChanged>().size(), c.applies ? 1u : 0u);
    EXPECT_EQ(a_->Last<ServerError>().has_value(), !c.applies);
  }
  // Room state for a later joiner holds the applied values only, and removed keys are gone.
  a_->Send(SetRoomProperties{{{"probe", std::monostate{}}}, std::nullopt, {}, {}, {}});
  b_->Send(LeaveRoom{});
  StepFor(100ms, 1ms);
  b_->Send(JoinRoom{"room"});
  StepFor(100ms, 1ms);
  const auto entered = b_->Last<RoomEntered>();
  ASSERT_TRUE(entered.has_value());
  EXPECT_EQ(entered->room.properties, (PropertyMap{{"k", std::int64_t{1}}, {"s", std::string("x")}}));
}

TEST_F(RoomProperties, ThePropertyLimitHoldsAndARefusedChangeAppliesNothing) {
  PropertyMap many;
  for (int i = 0; i < 65; ++i) many.emplace("p" + std::to_string(i), std::int64_t{i});
  a_->Send(SetRoomProperties{many, std::nullopt, {}, false, {}});
  StepFor(100ms, 1ms);
  ASSERT_TRUE(a_->Last<ServerError>().has_value());
  EXPECT_EQ(a_->Last<ServerError>()->code, ErrorCode::kLimitReached);
  EXPECT_TRUE(b_->All<RoomPropertiesChanged>().empty());
}

TEST_F(RoomProperties, PingCarriesTheServerClock) {
  const std::int64_t sent = std::chrono::duration_cast<std::chrono::milliseconds>(now_).count();
  a_->Send(Ping{777});
  StepFor(100ms, 1ms);
  const auto pong = a_->Last<Pong>();
  ASSERT_TRUE(pong.has_value());
  EXPECT_EQ(pong->client_time, 777);
  // Answered on arrival, one latency after the send.
  EXPECT_EQ(pong->server_time, sent + 30);
}

}  // namespace
}  // namespace rooms::testing
