// What a room and a connection may hold and try: the room state every joiner receives stays decodable
// however a member fills the room, codes cannot be found by trying them, the memory budget refuses new
// rooms, and silent connections do not keep their slots.
#include <gtest/gtest.h>

#include <functional>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

std::string Text(std::size_t bytes, char fill) {
  return std::string(bytes, fill);
}

RoomOptions KeepsPlayers() {
  RoomOptions options = RoomFixture::PrivateOptions();
  options.max_players = 3;
  options.player_ttl_ms = 60000;
  return options;
}

struct Stuffing {
  const char* name;
  // Sends one write that fills the room a little more; `i` counts from 0.
  std::function<void(RoomTestClient& griefer, int i)> write;
  int writes;
};

class RoomLimits : public RoomFixture {};

// A member fills the room as far as it can, the way a griefer waiting in an open room would. The service
// refuses the write that would pass the bound, and a joiner, and the griefer coming back after a drop,
// still receive a room-entry event their client decodes (RoomTestClient::Pump decodes with the client's
// own limits: 64 KiB frames, 1,024 entries per array).
TEST_F(RoomLimits, AStuffedRoomIsStillEnteredByAJoinerAndByItsCreatorsRejoin) {
  const std::vector<Stuffing> cases = {
      {"room properties of 1,020-byte values, seven to a message",
       [](RoomTestClient& g, int i) {
         SetRoomProperties set;
         for (int k = 0; k < 7; ++k) set.properties["p" + std::to_string(i * 7 + k)] = Text(1020, 'r');
         g.Send(set);
       },
       10},
      {"objects with long names and data",
       [](RoomTestClient& g, int i) {
         g.Send(Instantiate{Text(1000, 'o'),
                            Vec3{},
                            Quat{},
                            {1000 + i},
                            std::vector<Value>{Text(1000, 'd'), Text(1000, 'd'), Text(1000, 'd')}});
       },
       40},
      {"the master moving 1,030 scene views",
       [](RoomTestClient& g, int i) {
         g.Send(TransferOwnership{5000 + i, g.actor});
       },
       1030},
      {"the griefer's own properties",
       [](RoomTestClient& g, int i) {
         g.Send(SetPlayerProperties{{{"p" + std::to_string(i), Text(200, 'a')}}});
       },
       10},
  };
  for (const Stuffing& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    RoomTestClient& griefer = AddClient(Text(64, 'g'));
    Enter(griefer, CreateRoom{std::string("4821"), KeepsPlayers()});
    for (int i = 0; i < c.writes; ++i) {
      c.write(griefer, i);
      Step(20ms);  // well inside the message rate
    }
    const auto refused = griefer.Last<ServerError>();
    ASSERT_TRUE(refused.has_value()) << "the room took everything";
    EXPECT_EQ(refused->code, ErrorCode::kLimitReached);
    EXPECT_FALSE(griefer.closed()) << "a refused write is an answer, not a reason to close";

    RoomTestClient& joiner = AddClient("joiner");
    Enter(joiner, JoinRoom{"4821"});
    EXPECT_EQ(joiner.Last<RoomEntered>()->actors.size(), 2u);

    // The creator drops and comes back as the same actor, from a new connection.
    const std::string token = griefer.rejoin_token;
    const std::int32_t number = griefer.actor;
    griefer.connection().CutLink();
    StepFor(11s, 100ms);
    RoomTestClient& back = AddClient(Text(64, 'g'));
    Enter(back, RejoinRoom{"4821", number, token});
    EXPECT_EQ(back.Last<RoomEntered>()->actor, number);
  }
}

TEST_F(RoomLimits, WritesWithinTheBoundsKeepWorkingInAFullRoom) {
  RoomTestClient& a = AddClient("a");
  Enter(a, CreateRoom{std::string("room"), KeepsPlayers()});
  for (int i = 0; i < 10; ++i) {
    SetRoomProperties set;
    for (int k = 0; k < 7; ++k) set.properties["p" + std::to_string(i * 7 + k)] = Text(1000, 'r');
    a.Send(set);
    Step(20ms);
  }
  ASSERT_TRUE(a.Last<ServerError>().has_value());
  // At least most of the room's share was usable before the refusal.
  EXPECT_GE(a.All<RoomPropertiesChanged>().size(), 5u);
  a.Clear();
  // Replacing a value with one of the same size, as the turn counter does, still goes through; so does
  // freeing space and using it again.
  a.Send(SetRoomProperties{{{"p0", Text(1000, 's')}}, std::nullopt, {}, std::nullopt, std::nullopt});
  a.Send(SetRoomProperties{{{"p1", Value{}}}, std::nullopt, {}, std::nullopt, std::nullopt});
  a.Send(SetRoomProperties{{{"turn", std::int64_t{2}}}, std::nullopt, {}, std::nullopt, std::nullopt});
  Step();
  EXPECT_EQ(a.All<RoomPropertiesChanged>().size(), 3u);
  EXPECT_FALSE(a.Last<ServerError>().has_value());
}

// Eight connections trying codes under the message rate found a stranger's private room within a few
// thousand tries. Each guess now costs a token that refills at a few a minute.
TEST_F(RoomLimits, GuessingCodesClosesTheGuesser) {
  RoomTestClient& owner = AddClient("owner");
  Enter(owner, JoinOrCreateRoom{"7316", PrivateOptions()});

  RoomTestClient& guesser = AddClient("guesser");
  int answered = 0;
  for (int code = 1000; code < 1100 && !guesser.closed(); ++code) {
    guesser.Send(JoinRoom{std::to_string(code)});
    Step(10ms);
    answered = static_cast<int>(guesser.All<JoinFailed>().size());
  }
  EXPECT_EQ(guesser.close_cause(), DisconnectCause::kTooManyFailedJoins);
  EXPECT_EQ(answered, static_cast<int>(settings_.name_attempt_burst));
  ASSERT_TRUE(guesser.Last<DisconnectNotice>().has_value());
  EXPECT_EQ(guesser.Last<DisconnectNotice>()->cause, DisconnectCause::kTooManyFailedJoins);

  // Creating rooms under chosen names probes as well as joining them does.
  RoomTestClient& creator = AddClient("creator");
  for (int code = 2000; code < 2100 && !creator.closed(); ++code) {
    creator.Send(JoinOrCreateRoom{std::to_string(code), PrivateOptions()});
    creator.Send(LeaveRoom{});
    Step(10ms);
  }
  EXPECT_EQ(creator.close_cause(), DisconnectCause::kTooManyFailedJoins);
  EXPECT_FALSE(owner.closed());
}

TEST_F(RoomLimits, TheLimitHoldsPerAddressAcrossConnections) {
  // Connections from one address each stay under their own allowance, and reconnecting does not
  // refill the address's.
  int tries = 0;
  RoomTestClient* last = nullptr;
  for (int connection = 0; connection < 10 && (last == nullptr || !last->close_cause()); ++connection) {
    last = &AddClientFrom("10.0.0.7");
    for (int i = 0; i < 8 && !last->closed(); ++i) {
      last->Send(JoinRoom{std::to_string(3000 + tries++)});
      Step(10ms);
    }
    if (!last->closed()) last->connection().Close();
    Step();
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->close_cause(), DisconnectCause::kTooManyFailedJoins);
  EXPECT_EQ(tries, static_cast<int>(settings_.name_attempt_burst_per_address) + 1);

  // Another address is not affected; the same one is again once its allowance has refilled.
  RoomTestClient& elsewhere = AddClientFrom("10.0.0.8");
  elsewhere.Send(JoinRoom{"4000"});
  Step();
  EXPECT_EQ(elsewhere.Last<JoinFailed>()->code, JoinError::kRoomNotFound);
  StepFor(1min, 1s);
  RoomTestClient& later = AddClientFrom("10.0.0.7");
  later.Send(JoinRoom{"4001"});
  Step();
  EXPECT_FALSE(later.closed());
  EXPECT_EQ(later.Last<JoinFailed>()->code, JoinError::kRoomNotFound);
}

TEST_F(RoomLimits, AnHonestCreatorRedrawingTakenCodesStaysWellBelowTheLimit) {
  // Five codes taken by full private rooms, as a busy server has them; the creator's device draws
  // again on each refusal (the match does so up to twenty times) and makes its room at the sixth.
  for (int i = 0; i < 5; ++i) {
    const std::string code = std::to_string(5000 + i);
    Enter(AddClient("host"), JoinOrCreateRoom{code, PrivateOptions()});
    Enter(AddClient("friend"), JoinRoom{code});
  }
  RoomTestClient& creator = AddClient("creator");
  for (int i = 0; i < 5; ++i) {
    creator.Send(JoinOrCreateRoom{std::to_string(5000 + i), PrivateOptions()});
    Step();
    ASSERT_TRUE(creator.Last<JoinFailed>().has_value());
    EXPECT_EQ(creator.Last<JoinFailed>()->code, JoinError::kRoomFull);
  }
  Enter(creator, JoinOrCreateRoom{"5005", PrivateOptions()});
  EXPECT_FALSE(creator.closed());
}

class MemoryBudget : public RoomFixture {
 public:
  MemoryBudget() : RoomFixture(Small()) {}
  static Settings Small() {
    Settings settings;
    settings.max_memory_bytes = 256 * 1024;
    return settings;
  }
};

// Connections creating rooms full of objects took a server from 7 MB to 501 MB in a minute.
TEST_F(MemoryBudget, ASpentBudgetRefusesNewRoomsWithACauseUntilRoomsEnd) {
  RoomTestClient& player = AddClient("player");
  Enter(player, CreateRoom{std::string("match"), KeepsPlayers()});
  player.Send(SetRoomProperties{{{"turn", std::int64_t{1}}}, std::nullopt, {}, std::nullopt, std::nullopt});

  RoomTestClient& filler = AddClient("filler");
  std::optional<JoinFailed> refused;
  int rooms = 0;
  for (int i = 0; i < 200 && !refused; ++i) {
    filler.Send(CreateRoom{std::nullopt, KeepsPlayers()});
    Step();
    refused = filler.Last<JoinFailed>();
    if (refused) break;
    ++rooms;
    for (int k = 0; k < 5; ++k) {
      filler.Send(
          Instantiate{Text(1000, 'o'), Vec3{}, Quat{}, {100 + k}, std::vector<Value>{Text(1000, 'd')}});
    }
    filler.Send(LeaveRoom{});
    StepFor(100ms);
  }
  ASSERT_TRUE(refused.has_value()) << "the budget never ran out";
  EXPECT_EQ(refused->code, JoinError::kLimitReached);
  EXPECT_GT(rooms, 5);
  EXPECT_GE(hub().service().stats().memory_bytes, settings_.max_memory_bytes);
  EXPECT_LE(hub().service().stats().memory_bytes, settings_.max_memory_bytes + 64 * 1024);

  // The match in play goes on: a same-size write passes, a growing one is refused with a cause.
  player.Clear();
  player.Send(SetRoomProperties{{{"turn", std::int64_t{2}}}, std::nullopt, {}, std::nullopt, std::nullopt});
  player.Send(SetRoomProperties{{{"more", Text(500, 'x')}}, std::nullopt, {}, std::nullopt, std::nullopt});
  Step();
  EXPECT_EQ(player.All<RoomPropertiesChanged>().size(), 1u);
  ASSERT_TRUE(player.Last<ServerError>().has_value());
  EXPECT_EQ(player.Last<ServerError>()->code, ErrorCode::kLimitReached);

  // The filler's rooms end when their time-to-live runs out, and the budget is free again.
  StepFor(2min + 1s, 1s);
  filler.Clear();
  Enter(filler, CreateRoom{std::nullopt, KeepsPlayers()});
}

TEST_F(RoomLimits, ASilentConnectionIsClosedAndAPingingOneIsNot) {
  RoomTestClient& pinging = AddClient("pinging");
  Enter(pinging, CreateRoom{std::nullopt, KeepsPlayers()});
  RoomTestClient& silent = AddClient("silent");
  silent.keep_alive = false;
  Enter(silent, JoinRoom{pinging.room});
  StepFor(59s, 1s);
  EXPECT_FALSE(silent.closed());
  StepFor(2s, 1s);
  EXPECT_EQ(silent.close_cause(), DisconnectCause::kIdleTimeout);
  EXPECT_FALSE(pinging.closed());
  // A peer the server closes leaves its room for good.
  ASSERT_TRUE(pinging.Last<PlayerLeft>().has_value());
  EXPECT_FALSE(pinging.Last<PlayerLeft>()->inactive);
}

TEST(RoomSettings, InconsistentLimitsAreNamed) {
  EXPECT_EQ(Validate(Settings{}), std::nullopt);
  const std::vector<std::pair<const char*, std::function<void(Settings&)>>> cases = {
      {"a player share that overflows a full room's entry event",
       [](Settings& s) { s.max_actor_state_bytes = 4096; }},
      {"a room share past the client frame", [](Settings& s) { s.max_room_state_bytes = 64 * 1024; }},
      {"more views than a client array holds", [](Settings& s) { s.max_views_per_room = 2000; }},
      {"client frames as large as the clients'", [](Settings& s) { s.limits.max_message_bytes = 64 * 1024; }},
      {"longer strings than the clients take", [](Settings& s) { s.limits.max_string_bytes = 4096; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    Settings settings;
    change(settings);
    EXPECT_NE(Validate(settings), std::nullopt);
  }
}

}  // namespace
}  // namespace rooms::testing
