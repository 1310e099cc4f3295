/*
 * Sends matchmaking requests from scripted clients to a room service and checks the reply each one
 * gets. Most rules sit in a table whose cases share one sequence: reset, let other clients set the
 * scene, send a single request from a fresh joiner, step, then compare the answer. The later tests
 * each follow a longer story, such as a room emptying over time, a room being closed, or player
 * properties moving on to the next room. Replies are read after the fixture has been stepped, so a
 * step stands between sending and checking.
 */
#include <gtest/gtest.h>

#include <functional>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

// Options not set here keep their RoomOptions defaults. Options(2, true, false) gives a two-player
// room that is visible but closed.
RoomOptions Options(std::int32_t max_players, bool visible = true, bool open = true) {
  RoomOptions options;
  options.max_players = max_players;
  options.visible = visible;
  options.open = open;
  return options;
}

class Matchmaking : public RoomFixture {
 public:
  Matchmaking() : RoomFixture(LimitedRooms()) {}
  // Static because the constructor calls it to build the base class, before this object's own part
  // exists.
  static Settings LimitedRooms() {
    Settings settings;
    // Small enough to fill in one setup: three hosted rooms are accepted and the joiner's fourth
    // is refused. The other cases open at most two.
    settings.max_rooms = 3;
    settings.max_actors_per_room = 8;
    return settings;
  }

  // Someone else opens a room and stays in it.
  void Host(const Message& request) { Enter(AddClient("host"), request); }
};

// Filled by position, so a case that succeeds must spell out std::nullopt for the error before it
// can give created and players. A case that fails stops at the error, since the fields after it
// are not looked at then.
struct MatchCase {
  const char* name;
  std::function<void(Matchmaking&)> setup;
  Message request;
  std::optional<JoinError> error = {};  // none: the joiner enters
  bool created = false;
  // Doubles as the joiner's expected actor number, which works because no setup lets a player
  // leave: with one host inside, the joiner makes 2 players and is actor 2.
  std::size_t players = 1;     // in the room once entered, the joiner included
  std::string room_name = {};  // checked when not empty
};

TEST_F(Matchmaking, OperationsTable) {
  // The setups marked [&] hold this by reference and run later, in the loop, so it has to live as
  // long as the table.
  const RoomOptions pair = Options(2);
  const std::vector<MatchCase> cases = {
      {"random with no room", [](auto&) {}, JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random joins a waiting room",
       [&](Matchmaking& f) {
         f.Host(CreateRoom{std::nullopt, pair});
       },
       JoinRandomRoom{2}, std::nullopt, false, 2},
      {"random with any capacity",
       [](Matchmaking& f) {
         // Capacity 0 in the request matches a room of any size, here one for four.
         f.Host(CreateRoom{std::nullopt, Options(4)});
       },
       JoinRandomRoom{0}, std::nullopt, false, 2},
      {"random skips another capacity",
       [](Matchmaking& f) {
         // Three places are free, yet a request for 2 does not match a capacity of 4.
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
         // Visible and of the right size, so the closed flag alone keeps the joiner out.
         f.Host(CreateRoom{std::nullopt, Options(2, true, false)});
       },
       JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random skips a full room",
       [&](Matchmaking& f) {
         // Named so that the second client can join it directly; host and second then fill both
         // places.
         f.Host(CreateRoom{std::string("full"), pair});
         f.Enter(f.AddClient("second"), JoinRoom{"full"});
       },
       JoinRandomRoom{2}, JoinError::kNoRandomRoom},
      {"random takes the room waiting longest",
       [&](Matchmaking& f) {
         // Creation order decides: both rooms fit the request equally well, and the name check
         // tells which one was taken.
         f.Host(CreateRoom{std::string("older"), pair});
         f.Host(CreateRoom{std::string("newer"), pair});
       },
       JoinRandomRoom{2}, std::nullopt, false, 2, "older"},
      {"random ignores other game versions",
       [&](Matchmaking& f) {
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
         // Must match max_rooms in LimitedRooms: with fewer rooms the joiner's request would
         // succeed.
         for (int i = 0; i < 3; ++i) f.Host(CreateRoom{std::nullopt, pair});
       },
       CreateRoom{std::nullopt, pair}, JoinError::kLimitReached},
      {"create above the actor limit", [](auto&) {}, CreateRoom{std::nullopt, Options(9)},
       JoinError::kInvalidRequest},
      {"private join-or-create makes the room", [](auto&) {},
       JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()}, std::nullopt, true, 1, "4821"},
      {"private join-or-create joins the friend's room",
       [](Matchmaking& f) {
         // Host and joiner send the same request. The first one creates the room, the second finds
         // it, hence created is false and two players are inside.
         f.Host(JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()});
       },
       JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()}, std::nullopt, false, 2, "4821"},
      {"join an invisible room by name",
       [](Matchmaking& f) {
         // Being invisible hides a room from random matching only; whoever knows the name can
         // still enter.
         f.Host(CreateRoom{std::string("4821"), RoomFixture::PrivateOptions()});
       },
       JoinRoom{"4821"}, std::nullopt, false, 2},
      {"join an unknown room", [](auto&) {}, JoinRoom{"4821"}, JoinError::kRoomNotFound},
      {"join a room of another game version",
       [&](Matchmaking& f) {
         // The name exists, but under another game version, and the answer is the same as for a
         // name nobody uses.
         f.Enter(f.AddClient("old", "1.4"), CreateRoom{std::string("4821"), pair});
       },
       JoinRoom{"4821"}, JoinError::kRoomNotFound},
      {"join a closed room",
       [](Matchmaking& f) {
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
         // Join-or-create does report an invisible room as closed, where a plain join gets
         // kRoomNotFound. The taken name also means that no second room is made.
         f.Host(CreateRoom{std::string("4821"), Options(2, false, false)});
       },
       JoinOrCreateRoom{"4821", RoomFixture::PrivateOptions()}, JoinError::kRoomClosed},
  };

  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts on starting without rooms. A leftover one could satisfy a random join,
    // occupy the name "4821" or use up the limit of three.
    Reset();

    c.setup(*this);
    RoomTestClient& joiner = AddClient("joiner");
    joiner.Send(c.request);
    Step();
    if (c.error) {
      const auto failed = joiner.Last<JoinFailed>();
      // A failed ASSERT leaves the whole test, so the remaining cases do not run; it is needed
      // because the next line dereferences the reply.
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
    // Matters for rooms created without a name: the server has to supply one.
    EXPECT_FALSE(entered->room.name.empty());
    if (!c.room_name.empty()) {
      EXPECT_EQ(entered->room.name, c.room_name);
    }
    // Actors are numbered from 1 in order of arrival.
    EXPECT_EQ(entered->actor, static_cast<std::int32_t>(c.players));
  }
}

// The client's own room would fit its random request, with one of two places free. The refusal
// therefore comes from being in a room already, not from a lack of matches.
TEST_F(Matchmaking, OnlyOneOperationAtATime) {
  RoomTestClient& a = AddClient("a");
  Enter(a, CreateRoom{std::nullopt, Options(2)});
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
  EXPECT_EQ(friend_.Last<RoomEntered>()->room.empty_room_ttl_ms, 120000);

  // Emptied again; gone once the two minutes have passed.
  friend_.Send(LeaveRoom{});
  // The leave is handled at the start of this stretch, so the room has been empty for just under
  // 120 s at its end. Had the countdown gone on from the first time the room emptied, it would be
  // gone after about one second.
  StepFor(119900ms, 100ms);
  // Counting rooms leaves this one empty, whereas a join would put a player back into it.
  EXPECT_EQ(hub().service().stats().rooms, 1u);
  // Brings the total to 120.1 s, just past the limit.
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
  // The room was created without a name, so the generated one is copied before the client leaves.
  const std::string name = a.room;
  a.Send(LeaveRoom{});
  Step();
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
  // The last two values are visible and open; the rest is left empty. One client sends the change
  // and the other one is checked, which shows that it was passed on.
  a.Send(SetRoomProperties{{}, std::nullopt, {}, false, false});
  Step();
  const auto changed = b.Last<RoomPropertiesChanged>();
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->visible, false);
  EXPECT_EQ(changed->open, false);
  // A player leaving a closed room does not reopen it to random matching.
  b.Send(LeaveRoom{});
  // One of the two places is free again, so only the flags can still keep the next client out.
  Step();
  RoomTestClient& c = AddClient("c");
  c.Send(JoinRandomRoom{2});
  Step();
  ASSERT_TRUE(c.Last<JoinFailed>().has_value());
  EXPECT_EQ(c.Last<JoinFailed>()->code, JoinError::kNoRandomRoom);
}

TEST_F(Matchmaking, PlayerPropertiesSetBeforeJoiningAreSeenByTheRoom) {
  RoomTestClient& a = AddClient("Ana");
  // Sent before entering any room, so the connection has to hold the properties until the player
  // enters. The explicit types select the kind of Value, which the comparisons below depend on.
  a.Send(SetPlayerProperties{{{"pic", std::string("Empty:3")}, {"striker", std::int64_t{5}}}});
  Enter(a, CreateRoom{std::nullopt, Options(2)});
  RoomTestClient& b = AddClient("Ben");
  b.Send(SetPlayerProperties{{{"pic", std::string("1234567")}, {"striker", std::int64_t{0}}}});
  Enter(b, JoinRandomRoom{2});

  const RoomEntered entered = *b.Last<RoomEntered>();
  ASSERT_EQ(entered.actors.size(), 2u);
  // Actors are listed in order of arrival and include the receiver: Ana is at index 0, Ben at
  // index 1.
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
  // The other player stayed behind, which keeps the room alive for this second visit.
  b.Send(JoinRoom{a.room});
  Step();
  const auto again = b.Last<RoomEntered>();
  ASSERT_TRUE(again.has_value());
  // The newest arrival comes last, so this entry is the joiner itself.
  const ActorInfo& self = again->actors.back();
  // Two keys were set at first; nil removed "pic" and "striker" went from 0 to 2, which leaves one
  // key.
  EXPECT_EQ(self.properties.size(), 1u);
  EXPECT_EQ(self.properties.at("striker"), Value{std::int64_t{2}});
}

}  // namespace
}  // namespace rooms::testing
