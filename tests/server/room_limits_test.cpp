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

// Connections from one address each stay under their own allowance, and reconnecting does not refill
// the address's. Once it is spent, joins by name from there are refused (whatever the name, so the
// refusal tells nothing), but nobody there is closed for it: a neighbour behind the same address who
// creates a private room still makes it, and its friend elsewhere gets in at once.
TEST_F(RoomLimits, ASpentAddressRefusesItsJoinsByNameButClosesNoNeighbour) {
  int tries = 0;
  for (int connection = 0; connection < 6; ++connection) {
    RoomTestClient& guesser = AddClientFrom("10.0.0.7");
    for (int i = 0; i < 8 && !guesser.closed(); ++i) {
      guesser.Send(JoinRoom{std::to_string(3000 + tries++)});
      Step(10ms);
    }
    if (!guesser.closed()) guesser.connection().Close();
    Step();
  }
  RoomTestClient& neighbour = AddClientFrom("10.0.0.7", "neighbour");
  neighbour.Send(JoinRoom{"3000"});
  Step();
  ASSERT_TRUE(neighbour.Last<JoinFailed>().has_value());
  EXPECT_EQ(neighbour.Last<JoinFailed>()->code, JoinError::kTooManyAttempts);
  EXPECT_FALSE(neighbour.closed());
  Enter(neighbour, JoinOrCreateRoom{"7316", PrivateOptions()});
  EXPECT_FALSE(neighbour.closed());
  Enter(AddClientFrom("10.0.1.9", "friend"), JoinRoom{"7316"});

  // Another network is not affected; the same address is again once its allowance has refilled.
  RoomTestClient& elsewhere = AddClientFrom("10.0.2.8");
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

// Eight guessers at 100 codes a second from 256 addresses found a waiting private room within ten
// seconds, each address staying under its own allowance. The service's bound on all misses, and the
// refusal it then makes to every address that missed lately, leave such a campaign a handful of looks
// a minute: here, five minutes of it do not come near the room, while the friend is let in at once.
TEST_F(RoomLimits, ACampaignFromManyAddressesDoesNotFindAWaitingRoom) {
  struct Case {
    const char* name;
    std::function<std::string(int)> address;
  };
  const std::vector<Case> cases = {
      {"256 networks", [](int i) { return "10." + std::to_string(i) + ".0.1"; }},
      {"one network", [](int i) { return "10.0.0." + std::to_string(i); }},
  };
  constexpr int kAddresses = 256;
  constexpr int kCode = 1700;  // about 70 s of guessing in order at 100 a second, with no bound
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    RoomTestClient& creator = AddClientFrom("192.168.1.20", "creator");
    Enter(creator, JoinOrCreateRoom{std::to_string(kCode), PrivateOptions()});
    std::vector<RoomTestClient*> guessers(kAddresses, nullptr);
    int looks = 0;    // answered from a look at the name
    int refused = 0;  // refused before any look
    bool found = false;
    int code = 1000;
    for (int guess = 0; guess < 100 * 300 && !found; ++guess) {
      const int i = guess % kAddresses;
      if (guessers[i] == nullptr || guessers[i]->closed()) guessers[i] = &AddClientFrom(c.address(i));
      RoomTestClient& guesser = *guessers[i];
      guesser.Clear();
      guesser.Send(JoinRoom{std::to_string(code)});
      Step(10ms);
      if (guesser.Last<RoomEntered>()) {
        found = true;
      } else if (const auto failed = guesser.Last<JoinFailed>()) {
        if (failed->code == JoinError::kTooManyAttempts) {
          ++refused;
        } else {
          ++looks;
          ++code;  // a look that missed moves the campaign on
        }
      }
    }
    EXPECT_FALSE(found) << looks << " looks";
    EXPECT_LT(code, kCode);
    EXPECT_GT(refused, looks);
    // At the rate the bounds left it, the campaign's expected time to find one code of 9,000.
    const double looks_per_minute = looks / 5.0;
    std::printf("[ campaign ] %s: %d looks in 5 minutes, %d refused; half the codes take %.0f minutes\n",
                c.name, looks, refused, 4500.0 / looks_per_minute);
    RoomTestClient& friend_ = AddClientFrom("172.16.4.4", "friend");
    friend_.Send(JoinRoom{std::to_string(kCode)});
    Step();
    ASSERT_TRUE(friend_.Last<RoomEntered>().has_value()) << "the right code, typed once, is let in";
  }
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
    settings.max_memory_bytes = 2 * 1024 * 1024;
    return settings;
  }

  // A match as the game plays it: two players, the turn started by the master with a stamped time.
  struct Match {
    RoomTestClient* master;
    RoomTestClient* joiner;
  };
  Match StartMatch() {
    RoomTestClient& a = AddClient("a");
    Enter(a, JoinRandomRoom{2, RandomOptions()});
    RoomTestClient& b = AddClient("b");
    Enter(b, JoinRandomRoom{2, RandomOptions()});
    for (int k = 0; k < 12; ++k) a.Send(Instantiate{"Puck", Vec3{}, Quat{}, {10 + k}, std::nullopt});
    Step();
    return {&a, &b};
  }
  static RoomOptions RandomOptions() {
    RoomOptions options;
    options.max_players = 2;
    return options;
  }
  // One turn start and one property write; false when the service refused either.
  static bool PlayTurn(Match& match, std::int64_t turn) {
    match.master->Clear();
    match.master->Send(
        SetRoomProperties{{{"turn", turn}}, std::nullopt, {"start"}, std::nullopt, std::nullopt});
    match.master->Send(SetPlayerProperties{{{"score", turn}}});
    return !match.master->Last<ServerError>().has_value();
  }
};

// Ten connections made 3,480 rooms in a minute and spent the budget in 25 s, after which every new
// room was refused for everyone and turn starts of matches in play were refused too.
TEST_F(MemoryBudget, TenConnectionsCannotSpendTheBudgetAndMatchesKeepTheirTurns) {
  Match match = StartMatch();
  std::vector<RoomTestClient*> fillers;
  for (int i = 0; i < 10; ++i) fillers.push_back(&AddClientFrom("10.0." + std::to_string(i) + ".1"));
  int made = 0;
  std::int64_t turn = 0;
  for (int second = 0; second < 60; ++second) {
    for (RoomTestClient* filler : fillers) {
      for (int r = 0; r < 5; ++r) {
        filler->Clear();
        filler->Send(CreateRoom{std::nullopt, KeepsPlayers()});
        Step();
        if (!filler->Last<RoomEntered>()) continue;
        ++made;
        for (int k = 0; k < 5; ++k)
          filler->Send(
              Instantiate{Text(1000, 'o'), Vec3{}, Quat{}, {100 + k}, std::vector<Value>{Text(1000, 'd')}});
        filler->Send(LeaveRoom{});
        Step();
      }
    }
    ASSERT_TRUE(PlayTurn(match, ++turn)) << "turn " << turn;
    StepFor(1s, 100ms);
    ASSERT_TRUE(!match.master->Last<ServerError>()) << "turn " << turn;
  }
  EXPECT_GT(made, 10);
  EXPECT_LT(made, 10 * 60);
  EXPECT_LT(hub().service().stats().memory_bytes, settings_.max_memory_bytes * 3 / 4);
  // Everyone else still gets a room, and a match in play its turns, writes within its reserve included.
  StartMatch();
  match.master->Send(
      SetRoomProperties{{{"more", Text(500, 'x')}}, std::nullopt, {}, std::nullopt, std::nullopt});
  Step();
  EXPECT_FALSE(match.master->Last<ServerError>().has_value());

  // The fillers' rooms end with their time-to-live, and what they held is free again.
  StepFor(2min + 1s, 1s);
  EXPECT_LT(hub().service().stats().memory_bytes, 64u * 1024);
}

// With the budget spent regardless (one address allowed all of it), a room already in play still
// takes what fits its reserve, and new rooms are refused with a cause until rooms end.
class SpentBudget : public MemoryBudget {
 public:
  SpentBudget() {
    settings_.max_memory_bytes = 512 * 1024;
    settings_.memory_share_per_address = 1.0;
    settings_.rooms_per_minute = 1000;
    settings_.rooms_per_minute_per_address = 1000;
    Reset();
  }
};

TEST_F(SpentBudget, AMatchInPlayKeepsWritingWithinItsReserve) {
  MemoryBudget& f = *this;
  Match match = f.StartMatch();
  RoomTestClient& filler = f.AddClient("filler");
  std::optional<JoinFailed> refused;
  for (int i = 0; i < 200 && !refused; ++i) {
    filler.Send(CreateRoom{std::nullopt, KeepsPlayers()});
    f.Step();
    refused = filler.Last<JoinFailed>();
    filler.Send(LeaveRoom{});
    f.Step();
  }
  ASSERT_TRUE(refused.has_value()) << "the budget never ran out";
  EXPECT_EQ(refused->code, JoinError::kLimitReached);
  for (std::int64_t turn = 1; turn < 300; turn += 37) EXPECT_TRUE(MemoryBudget::PlayTurn(match, turn));
  match.master->Send(
      SetRoomProperties{{{"more", Text(500, 'x')}}, std::nullopt, {}, std::nullopt, std::nullopt});
  f.Step();
  EXPECT_FALSE(match.master->Last<ServerError>().has_value());
  // Past the reserve, growth waits for the budget like everyone else's.
  for (int i = 0; i < 40; ++i)
    match.master->Send(SetRoomProperties{
        {{"big" + std::to_string(i), Text(900, 'y')}}, std::nullopt, {}, std::nullopt, std::nullopt});
  f.Step();
  ASSERT_TRUE(match.master->Last<ServerError>().has_value());
  EXPECT_EQ(match.master->Last<ServerError>()->code, ErrorCode::kLimitReached);
  f.StepFor(2min + 1s, 1s);
  filler.Clear();
  f.Enter(filler, CreateRoom{std::nullopt, KeepsPlayers()});
}

// 4,100 connections from 17 addresses that said hello and nothing more filled the service. Connections
// in no room now cost their address: past its allowance the one of them idle longest makes way, while
// connections in rooms stay.
TEST_F(RoomLimits, HeldConnectionsInNoRoomMakeWayForTheirAddresssNext) {
  const std::size_t allowance = settings_.max_roomless_per_address;
  std::vector<RoomTestClient*> in_rooms;
  for (std::size_t i = 0; i < allowance + 8; ++i) {
    RoomTestClient& player = AddClientFrom("10.9.9.9");
    Enter(player, CreateRoom{std::nullopt, KeepsPlayers()});
    in_rooms.push_back(&player);
  }
  std::vector<RoomTestClient*> held;
  for (std::size_t i = 0; i < allowance + 3; ++i) {
    held.push_back(&AddClientFrom("10.9.9.9"));
    Step(10ms);
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(held[i]->closed(), i < 3);
    if (i < 3) {
      EXPECT_EQ(held[i]->close_cause(), DisconnectCause::kMadeWay);
    }
  }
  for (RoomTestClient* player : in_rooms) EXPECT_FALSE(player->closed());
  // Another address is untouched.
  EXPECT_FALSE(AddClientFrom("10.9.9.10").closed());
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
