/*
 * Drives an in-process room service through test clients to check which room a player is put into,
 * which error comes back otherwise, and how long rooms last. Clients queue requests with Send, and
 * the effects are read after Step or StepFor has moved the service on, so an assertion placed
 * before the step would see old state. A table covers the single-request cases, and separate tests
 * follow sequences: emptied rooms, closed rooms, properties and simultaneous searches. The last
 * group plays a room master that keeps joiners waiting or walks out on them, and checks that
 * random matching stops offering its rooms while the connection stays open.
 */
#include <gtest/gtest.h>

#include <functional>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

// Sets only capacity, visibility and openness. The other fields keep their RoomOptions defaults,
// which matters for the tests that expect an emptied room to end at once.
RoomOptions Options(std::int32_t max_players, bool visible = true, bool open = true) {
  RoomOptions options;
  options.max_players = max_players;
  options.visible = visible;
  options.open = open;
  return options;
}

class Matchmaking : public RoomFixture {
 public:
  // LimitedRooms is static because it runs to build the base class's argument, when there is no
  // constructed fixture yet to call a member on.
  Matchmaking() : RoomFixture(LimitedRooms()) {}
  static Settings LimitedRooms() {
    Settings settings;
    // Both limits are low enough for the table to reach: three hosts fill the server, and
    // Options(9) asks for one actor more than the eight allowed.
    settings.max_rooms = 3;
    settings.max_actors_per_room = 8;
    return settings;
  }

  // Someone else opens a room and stays in it.
  void Host(const Message& request) { Enter(AddClient("host"), request); }
};

// One row of the table: setup prepares the rooms, then a new client sends request. When error is
// set, the loop checks the code and moves on, so created, players and room_name count only for
// rows that expect entry.
struct MatchCase {
  const char* name;
  std::function<void(Matchmaking&)> setup;
  Message request;
  std::optional<JoinError> error = {};  // none: the joiner enters
  bool created = false;
  // Doubles as the joiner's expected actor number, so it holds only while no setup lets a player
  // leave: a number given to someone who left would break the match between count and number.
  std::size_t players = 1;     // in the room once entered, the joiner included
  std::string room_name = {};  // checked when not empty
};

TEST_F(Matchmaking, OperationsTable) {
  // Setups that use this capture it by reference, which works because the rows run inside this
  // same function.
  const RoomOptions pair = Options(2);
  const std::vector<MatchCase> cases = {
      {"random with no room", [](auto&) {}, JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random joins a waiting room",
       [&](Matchmaking& f) {
         // The host stays alone in a room for two, so one seat is free and the joiner becomes the
         // second player.
         f.Host(CreateRoom{std::nullopt, pair});
       },
       JoinRandomRoom{2}, std::nullopt, false, 2},
      {"random with any capacity",
       [](Matchmaking& f) {
         // The room holds four and the search asks for 0, which matches whatever the capacity. The
         // next row has the same room but asks for 2, and must miss.
         f.Host(CreateRoom{std::nullopt, Options(4)});
       },
       JoinRandomRoom{0}, std::nullopt, false, 2},
      {"random skips another capacity",
       [](Matchmaking& f) {
         f.Host(CreateRoom{std::nullopt, Options(4)});
       },
       JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random skips an invisible room",
       [](Matchmaking& f) {
         f.Host(CreateRoom{std::string("4821"), Options(2, false)});
       },
       JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random skips a closed room",
       [](Matchmaking& f) {
         // A closed room still admits its creator, so Host succeeds here and only later arrivals
         // are turned away.
         f.Host(CreateRoom{std::nullopt, Options(2, true, false)});
       },
       JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random skips a full room",
       [&](Matchmaking& f) {
         f.Host(CreateRoom{std::string("full"), pair});
         // Takes the second of two seats. The room stays visible and open, so being full is the
         // only reason left for the search to miss.
         f.Enter(f.AddClient("second"), JoinRoom{"full"});
       },
       JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random takes the room waiting longest",
       [&](Matchmaking& f) {
         // The two rooms differ only in name and age, so the order of these Host calls decides the
         // expected answer.
         f.Host(CreateRoom{std::string("older"), pair});
         f.Host(CreateRoom{std::string("newer"), pair});
       },
       JoinRandomRoom{2}, std::nullopt, false, 2, "older"},
      {"random ignores other game versions",
       [&](Matchmaking& f) {
         // The host runs version 1.4 while the joiner gets AddClient's default version; the row
         // tests something only while the two differ.
         f.Enter(f.AddClient("old", "1.4"), CreateRoom{std::nullopt, pair});
       },
       JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"create without a name", [](auto&) {}, CreateRoom{std::nullopt, pair}, std::nullopt, true, 1},
      {"create with a taken name",
       [&](Matchmaking& f) {
         f.Host(CreateRoom{std::string("4821"), pair});
       },
       CreateRoom{std::string("4821"), pair}, JoinError::kNameExists},
      {"create over the server's room limit",
       [&](Matchmaking& f) {
         // Three hosts reach max_rooms exactly. They stay in their rooms, so none empties and
         // frees a place before the fourth request.
         for (int i = 0; i < 3; ++i) f.Host(CreateRoom{std::nullopt, pair});
       },
       CreateRoom{std::nullopt, pair}, JoinError::kLimitReached},
      {"create above the actor limit", [](auto&) {}, CreateRoom{std::nullopt, Options(9)},
       JoinError::kInvalidRequest},
      {"private join-or-create makes the room", [](auto&) {},
       JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()}, std::nullopt, true, 1, "4821"},
      {"private join-or-create joins the friend's room",
       [](Matchmaking& f) {
         f.Host(JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()});
       },
       JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()}, std::nullopt, false, 2, "4821"},
      {"join an invisible room by name",
       [](Matchmaking& f) {
         f.Host(CreateRoom{std::string("4821"), RoomFixture::PrivateOptions()});
       },
       JoinRoom{"4821"}, std::nullopt, false, 2},
      {"join an unknown room", [](auto&) {}, JoinRoom{"4821"}, JoinError::kRoomNotFound},
      {"join a room of another game version",
       [&](Matchmaking& f) {
         f.Enter(f.AddClient("old", "1.4"), CreateRoom{std::string("4821"), pair});
       },
       JoinRoom{"4821"}, JoinError::kRoomNotFound},
      {"join a closed room",
       [](Matchmaking& f) {
         // Closed but visible, so the refusal names the real reason. The same request to a closed
         // invisible room, further down, is answered with kRoomNotFound.
         f.Host(CreateRoom{std::string("4821"), Options(2, true, false)});
       },
       JoinRoom{"4821"}, JoinError::kRoomClosed},
      {"join a full room",
       [&](Matchmaking& f) {
         f.Host(CreateRoom{std::string("4821"), pair});
         f.Enter(f.AddClient("second"), JoinRoom{"4821"});
       },
       JoinRoom{"4821"}, JoinError::kRoomFull},
      // A private room answers as if missing, so that a guessed code is not confirmed.
      {"join a closed private room",
       [](Matchmaking& f) {
         f.Host(CreateRoom{std::string("4821"), Options(2, false, false)});
       },
       JoinRoom{"4821"}, JoinError::kRoomNotFound},
      {"join a full private room",
       [&](Matchmaking& f) {
         f.Host(CreateRoom{std::string("4821"), RoomFixture::PrivateOptions()});
         f.Enter(f.AddClient("second"), JoinRoom{"4821"});
       },
       JoinRoom{"4821"}, JoinError::kRoomNotFound},
      {"join-or-create a closed room",
       [](Matchmaking& f) {
         // The room is closed and invisible, yet the answer is kRoomClosed: this operation would
         // create a missing room, so it can't answer that none exists.
         f.Host(CreateRoom{std::string("4821"), Options(2, false, false)});
       },
       JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()}, JoinError::kRoomClosed},
  };

  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows reuse the name 4821 and share the limit of three rooms, so rooms left over from an
    // earlier row would change the result.
    Reset();

    c.setup(*this);
    // Added after setup has run, so the joiner arrives last and its actor number equals the number
    // of players.
    RoomTestClient& joiner = AddClient("joiner");
    joiner.Send(c.request);
    Step();
    if (c.error) {
      // An ASSERT that fails here ends the whole test, so the rows after it don't run. It has to
      // come before failed is dereferenced.
      const auto failed = joiner.Last<JoinFailed>();
      ASSERT_TRUE(failed.has_value());
      EXPECT_EQ(failed->code, *c.error) << Name(failed->code);
      EXPECT_FALSE(joiner.Last<RoomEntered>().has_value());
      continue;
    }
    const auto entered = joiner.Last<RoomEntered>();
    ASSERT_TRUE(entered.has_value()) << "failed with "
                                     << (joiner.Last<JoinFailed>() ? Name(joiner.Last<JoinFailed>()->code)
                                                                   : "?");
    EXPECT_EQ(entered->created, c.created);
    EXPECT_EQ(entered->actors.size(), c.players);
    // Holds for requests sent without a name too: the service must then have chosen one, since
    // others need it to join by name.
    EXPECT_FALSE(entered->room.name.empty());
    if (!c.room_name.empty()) {
      EXPECT_EQ(entered->room.name, c.room_name);
    }
    // Actors are numbered from 1 in order of arrival.
    EXPECT_EQ(entered->actor, static_cast<std::int32_t>(c.players));
  }
}

TEST_F(Matchmaking, OnlyOneOperationAtATime) {
  RoomTestClient& a = AddClient("a");
  Enter(a, CreateRoom{std::nullopt, Options(2)});
  // The sender's own room has a free seat and the right capacity, so the refusal must come from
  // already being in a room and not from finding no match.
  a.Send(JoinRandomRoom{2});
  Step();
  ASSERT_TRUE(a.Last<JoinFailed>());
  EXPECT_EQ(a.Last<JoinFailed>()->code, JoinError::kAlreadyInRoom);
}

TEST_F(Matchmaking, APrivateRoomIsKeptTwoMinutesAfterItEmpties) {
  RoomTestClient& creator = AddClient("creator");
  Enter(creator, JoinOrCreateRoom{"4821", PrivateOptions()});
  creator.Send(LeaveRoom{});
  Step();
  creator.Take<LeftRoom>();

  // Kept: a friend typing the code within the two minutes still gets in.
  StepFor(119s, 100ms);
  RoomTestClient& friend_ = AddClient("friend");
  friend_.Send(JoinRoom{"4821"});
  Step();
  ASSERT_TRUE(friend_.Last<RoomEntered>().has_value());
  // 120000 ms is the two minutes the rest of the test counts on. The friend got in after about 119
  // s, just inside it.
  EXPECT_EQ(friend_.Last<RoomEntered>()->room.empty_room_ttl_ms, 120000);

  // Emptied again; gone once the two minutes have passed.
  friend_.Send(LeaveRoom{});
  StepFor(119900ms, 100ms);
  // The two checks bracket the limit: the room still exists after 119.9 s and is gone after 120.1
  // s. The 100 ms steps are fine enough to tell these apart.
  EXPECT_EQ(hub().service().stats().rooms, 1u);
  StepFor(200ms, 100ms);
  EXPECT_EQ(hub().service().stats().rooms, 0u);
  RoomTestClient& late = AddClient("late");
  late.Send(JoinRoom{"4821"});
  Step();
  ASSERT_TRUE(late.Last<JoinFailed>().has_value());
  EXPECT_EQ(late.Last<JoinFailed>()->code, JoinError::kRoomNotFound);
}

TEST_F(Matchmaking, ARandomRoomWithTheDefaultOptionsEndsWhenItEmpties) {
  RoomTestClient& a = AddClient("a");
  Enter(a, CreateRoom{std::nullopt, Options(2)});
  // The service picked this name, so it is copied while the client is still in the room, for the
  // later attempt to join by it.
  const std::string name = a.room;
  a.Send(LeaveRoom{});
  Step();
  // A single step after the leave is enough: without a time to live of its own, the room goes as
  // soon as its last player does.
  EXPECT_EQ(hub().service().stats().rooms, 0u);
  RoomTestClient& b = AddClient("b");
  b.Send(JoinRoom{name});
  Step();
  ASSERT_TRUE(b.Last<JoinFailed>().has_value());
  EXPECT_EQ(b.Last<JoinFailed>()->code, JoinError::kRoomNotFound);
}

TEST_F(Matchmaking, ClosingAFullRoomLikeTheMatchDoes) {
  // Both devices make the room invisible and closed once the second player arrives.
  RoomTestClient& a = AddClient("a");
  Enter(a, CreateRoom{std::nullopt, Options(2)});
  RoomTestClient& b = AddClient("b");
  Enter(b, JoinRandomRoom{2});
  // The last two values turn off visibility and openness; the empty ones before them leave the
  // other properties alone.
  a.Send(SetRoomProperties{{}, std::nullopt, {}, false, false});
  Step();
  const auto changed = b.Last<RoomPropertiesChanged>();
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->visible, false);
  EXPECT_EQ(changed->open, false);
  // A player leaving a closed room does not reopen it to random matching.
  b.Send(LeaveRoom{});
  Step();
  RoomTestClient& c = AddClient("c");
  // The room is back to one player of two and has the right capacity, so only the flags set
  // earlier keep it from matching. The search carries no room options, so it fails instead of
  // making a room.
  c.Send(JoinRandomRoom{2});
  Step();
  ASSERT_TRUE(c.Last<JoinFailed>().has_value());
  EXPECT_EQ(c.Last<JoinFailed>()->code, JoinError::kNoRandomRoom);
}

TEST_F(Matchmaking, PlayerPropertiesSetBeforeJoiningAreSeenByTheRoom) {
  RoomTestClient& a = AddClient("Ana");
  // Sent without a step of its own: messages on one connection are read in order, so the
  // properties are in place when the room is created.
  a.Send(SetPlayerProperties{{{"pic", std::string("Empty:3")}, {"striker", std::int64_t{5}}}});
  Enter(a, CreateRoom{std::nullopt, Options(2)});
  RoomTestClient& b = AddClient("Ben");
  b.Send(SetPlayerProperties{{{"pic", std::string("1234567")}, {"striker", std::int64_t{0}}}});
  Enter(b, JoinRandomRoom{2});

  const RoomEntered entered = *b.Last<RoomEntered>();
  ASSERT_EQ(entered.actors.size(), 2u);
  EXPECT_EQ(entered.actors[0].nick_name, "Ana");
  EXPECT_EQ(entered.actors[0].properties.at("pic"), Value{std::string("Empty:3")});
  EXPECT_EQ(entered.actors[0].properties.at("striker"), Value{std::int64_t{5}});
  EXPECT_EQ(entered.master, 1);

  const PlayerEntered joined = a.Take<PlayerEntered>();
  EXPECT_EQ(joined.actor.actor, 2);
  EXPECT_EQ(joined.actor.nick_name, "Ben");
  EXPECT_EQ(joined.actor.properties.at("pic"), Value{std::string("1234567")});

  // Changes inside the room reach everyone, the player included; nil removes a key.
  b.Send(SetPlayerProperties{{{"striker", std::int64_t{2}}, {"pic", std::monostate{}}}});
  Step();
  for (RoomTestClient* client : {&a, &b}) {
    const auto changed = client->Last<PlayerPropertiesChanged>();
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->actor, 2);
    EXPECT_EQ(changed->properties.at("striker"), Value{std::int64_t{2}});
  }
  // The connection keeps them for the next room.
  b.Send(LeaveRoom{});
  Step();
  // Joining by name works because the first player never left; with default options an empty room
  // would have ended.
  b.Send(JoinRoom{a.room});
  Step();
  const auto again = b.Last<RoomEntered>();
  ASSERT_TRUE(again.has_value());
  // The returning player arrived last and so is at the end of the list. One property is left,
  // since the removal of pic carried over as well.
  const ActorInfo& self = again->actors.back();
  EXPECT_EQ(self.properties.size(), 1u);
  EXPECT_EQ(self.properties.at("striker"), Value{std::int64_t{2}});
}

// Two players who search at once: with a miss and a creation as two steps, both missed and each waited
// alone in a room of its own. The service now makes the room in the step that finds none, so the
// second search it reads joins the first one's room, however close and over whatever link.
TEST_F(Matchmaking, SearchesAtOnceMeetWhateverTheirSpacingAndLink) {
  struct Case {
    const char* name;
    Micros latency;  // one way
    Micros gap;      // between the two searches
  };
  const std::vector<Case> cases = {
      {"same moment", 0ms, 0ms},
      {"17 ms apart", 0ms, 17ms},
      {"100 ms round trip, same moment", 50ms, 0ms},
      {"100 ms round trip, 60 ms apart", 50ms, 60ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    memory::LinkSettings link;
    // Applied in each direction, so 50 ms makes a 100 ms round trip. With a 60 ms gap the first
    // search arrives at about 50 ms and the second at about 110 ms.
    link.latency = c.latency;
    RoomTestClient& a = Add(link, "a", "1.5");
    RoomTestClient& b = Add(link, "b", "1.5");
    // Passing room options is what lets a search create a room when it finds none; they must fit
    // the search itself, here two seats for two players.
    a.Send(JoinRandomRoom{2, Options(2)});
    StepFor(c.gap, 1ms);
    b.Send(JoinRandomRoom{2, Options(2)});
    // Far longer than the slowest round trip of 100 ms, so both answers are in before they are
    // read.
    StepFor(500ms, 1ms);
    const auto first = a.Last<RoomEntered>();
    const auto second = b.Last<RoomEntered>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->room.name, second->room.name);
    EXPECT_TRUE(first->created);
    EXPECT_FALSE(second->created);
    EXPECT_EQ(second->actors.size(), 2u);
    // The operation reports what was asked for, not what happened: a search that had to create its
    // room still answers as a random join, and created tells the difference.
    EXPECT_EQ(first->operation, JoinOperation::kJoinRandom);
    EXPECT_EQ(hub().service().stats().rooms, 1u);
  }
}

TEST_F(Matchmaking, ASearchMakesOnlyARoomOtherSearchesCanFind) {
  const std::vector<std::pair<const char*, JoinRandomRoom>> cases = {
      {"invisible", JoinRandomRoom{2, Options(2, false)}},
      {"closed", JoinRandomRoom{2, Options(2, true, false)}},
      {"another capacity", JoinRandomRoom{2, Options(4)}},
  };
  // No Reset is needed between rows, because a refused request leaves no room behind, as the last
  // check in the loop confirms.
  for (const auto& [name, request] : cases) {
    SCOPED_TRACE(name);
    RoomTestClient& a = AddClient("a");
    a.Send(request);
    Step();
    ASSERT_TRUE(a.Last<JoinFailed>().has_value());
    EXPECT_EQ(a.Last<JoinFailed>()->code, JoinError::kInvalidRequest);
    EXPECT_EQ(hub().service().stats().rooms, 0u);
  }
}

// A connection that waits in random rooms and never begins the match held each joiner until the
// joiner's deadline; after a few such rooms the service stops offering its rooms.
class Squatting : public RoomFixture {
 public:
  // The squatter's room, and a joiner that arrives, waits `wait` and leaves.
  void OneJoiner(RoomTestClient& master, Micros wait, bool master_plays = false) {
    RoomTestClient& joiner = AddClient("joiner");
    joiner.Send(JoinRandomRoom{2, Options(2)});
    Step();
    // A failed ASSERT returns only from this helper; the calling test carries on with its next
    // joiner.
    ASSERT_TRUE(joiner.Last<RoomEntered>().has_value());
    ASSERT_FALSE(joiner.Last<RoomEntered>()->created) << "the joiner found the master's room";
    // This call is the only difference between an honest master and a squatter here. It must go
    // out before the wait, so that the joiner's leaving isn't held against the master.
    if (master_plays) master.Send(RemoteCall{1, "BeginGame", Target::kAll, 0, {std::int64_t{0}}});
    StepFor(wait, 100ms);
    joiner.Send(LeaveRoom{});
    Step();
    // The master reopens its room to random matching, as a squatter would.
    master.Send(SetRoomProperties{{}, std::nullopt, {}, true, true});
    Step();
  }
  // Whether a fresh searcher is put into `master`'s room.
  bool Offered(RoomTestClient& master) {
    RoomTestClient& searcher = AddClient("searcher");
    searcher.Send(JoinRandomRoom{2, Options(2)});
    Step();
    const auto entered = searcher.Last<RoomEntered>();
    // The searcher sends room options, so it enters a room of its own when none is offered.
    // Entering therefore proves nothing, and the names must be compared.
    const bool offered = entered && entered->room.name == master.room;
    // Frees the seat in the master's room, or ends the searcher's own room, so that a later search
    // can't land there.
    searcher.Send(LeaveRoom{});
    Step();
    master.Send(SetRoomProperties{{}, std::nullopt, {}, true, true});
    Step();
    return offered;
  }
};

TEST_F(Squatting, AMasterThatNeverBeginsLosesItsPlaceInRandomMatching) {
  RoomTestClient& squatter = AddClient("squatter");
  Enter(squatter, JoinRandomRoom{2, Options(2)});
  // A joiner that leaves before the master could have begun anything is no evidence.
  for (int i = 0; i < 5; ++i) OneJoiner(squatter, 500ms);
  EXPECT_TRUE(Offered(squatter));
  // The count comes from the settings, so the test follows a changed threshold. The wait is 5 s
  // instead of 500 ms, long enough for each departure to count.
  for (int i = 0; i < settings_.squat_strikes; ++i) OneJoiner(squatter, 5s);
  EXPECT_FALSE(Offered(squatter));
  EXPECT_FALSE(squatter.closed()) << "only its rooms are withheld";

  // An honest master, whose joiners leave as late, keeps being offered.
  RoomTestClient& honest = AddClient("honest");
  // The squatter still sits in its room with a free seat, but that room is withheld, so this
  // search makes a new one.
  Enter(honest, JoinRandomRoom{2, Options(2)});
  // One joiner more than it took to withhold the squatter, with the same 5 s waits, so only
  // beginning the game can explain the different result.
  for (int i = 0; i < settings_.squat_strikes + 1; ++i) OneJoiner(honest, 5s, /*master_plays=*/true);
  EXPECT_TRUE(Offered(honest));
}

TEST_F(Squatting, AMasterThatLeavesEachJoinerIsWithheldInItsNextRoom) {
  RoomTestClient& squatter = AddClient("squatter");
  for (int i = 0; i < settings_.squat_strikes; ++i) {
    // The last pass left no room behind, as both players went, so this search creates one and the
    // squatter is master again.
    Enter(squatter, JoinRandomRoom{2, Options(2)});
    RoomTestClient& joiner = AddClient("joiner");
    Enter(joiner, JoinRandomRoom{2, Options(2)});
    StepFor(1s, 100ms);
    squatter.Send(LeaveRoom{});
    Step();
    squatter.Take<LeftRoom>();
    // The joiner has to go too. Otherwise its room would live on with a free seat and the
    // squatter's next search could join it instead of making its own.
    joiner.Send(LeaveRoom{});
    Step();
  }
  // No joiner has been in this room yet, so a refusal to offer it shows that the strikes belong to
  // the connection and not to a room.
  Enter(squatter, JoinRandomRoom{2, Options(2)});
  EXPECT_FALSE(Offered(squatter));
}

}  // namespace
}  // namespace rooms::testing
