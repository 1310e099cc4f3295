// The room client's connection and matchmaking: two devices meeting in a random and in a private room
// through the in-memory room service, the reports they get, the players and the room they see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/multiplayer.h"
#include "support/harness.h"
#include "support/network_recorder.h"

namespace {

using engine::net::ClientState;
using engine::net::NetworkClient;
using engine::net::Player;
using engine::net::RoomOptions;
using support::Harness;
using support::NetworkRecorder;

// Each recorder gets a new object of its own, so a test can deactivate or destroy one recorder's
// object without touching the others on the same device.
NetworkRecorder& AddRecorder(engine::Device& device) {
  return device.CreateGameObject("Recorder").AddComponent<NetworkRecorder>();
}

// Only the player limit is set here; everything else keeps its default. The result is a copy, so a
// test may change further options on it before use.
RoomOptions TwoPlayers() {
  RoomOptions options;
  options.maxPlayers = 2;
  return options;
}

TEST(MultiplayerMatchmaking, TwoDevicesMeetInARandomRoomWithTheirPropertiesInPlace) {
  Harness harness(2);
  NetworkRecorder& first = AddRecorder(harness.device(0));
  NetworkRecorder& second = AddRecorder(harness.device(1));
  NetworkClient& a = harness.client(0);
  NetworkClient& b = harness.client(1);
  // Published before connecting, as the room manager does: the other device must find them at entry.
  a.SetNickName("Ana");
  a.SetLocalPlayerProperties({{"pic", std::string("Empty:2")}, {"striker", std::int64_t{5}}});
  b.SetNickName("Bea");
  b.SetLocalPlayerProperties({{"pic", std::string("Empty:3")}, {"striker", std::int64_t{4}}});

  EXPECT_FALSE(a.JoinRandomRoom(2)) << "no room operation before the service has accepted the client";
  ASSERT_TRUE(harness.ConnectAll());
  // The whole list is compared, not just searched: the refused JoinRandomRoom above must have left
  // no report, and the connection must be reported once.
  EXPECT_EQ(first.Texts(), std::vector<std::string>{"ConnectedToMaster"});
  EXPECT_TRUE(a.isConnected());

  // The first player finds no room and makes one, as the room manager does on that report.
  ASSERT_TRUE(a.JoinRandomRoom(2));
  // Checked before any time is advanced: the request changes the state at once, while its outcome
  // arrives as a report only when the harness moves on.
  EXPECT_EQ(a.state(), ClientState::kJoining);
  ASSERT_TRUE(harness.AdvanceUntil([&] { return first.Saw("JoinRandomFailed NoRandomRoom"); }));
  // A failed join puts the client back in the state where room operations are accepted, which the
  // CreateRoom below relies on.
  EXPECT_EQ(a.state(), ClientState::kConnectedToMaster);
  ASSERT_TRUE(a.CreateRoom("", TwoPlayers()));
  ASSERT_TRUE(harness.AdvanceUntil([&] { return a.inRoom(); }));
  EXPECT_TRUE(first.Saw("CreatedRoom"));
  // An assertion that stops the test, because the lines below dereference the room pointer.
  ASSERT_NE(a.currentRoom(), nullptr);
  EXPECT_FALSE(a.currentRoom()->name().empty()) << "the service names an unnamed room";
  EXPECT_EQ(a.currentRoom()->playerCount(), 1);
  EXPECT_EQ(a.currentRoom()->maxPlayers(), 2);
  EXPECT_EQ(a.localPlayer().actorNumber(), 1);
  EXPECT_TRUE(a.isMasterClient());

  ASSERT_TRUE(b.JoinRandomRoom(2));
  // Both sides are waited for. The joiner may be in the room before the first device has its
  // report, and the lines below read both, including the result of Find.
  ASSERT_TRUE(harness.AdvanceUntil([&] { return b.inRoom() && first.Saw("PlayerEntered 2"); }));
  EXPECT_FALSE(second.Saw("CreatedRoom"));
  EXPECT_TRUE(second.Saw("JoinedRoom"));
  EXPECT_EQ(b.currentRoom()->name(), a.currentRoom()->name());
  EXPECT_EQ(b.currentRoom()->playerCount(), 2) << "the joiner finds the other player already there";
  EXPECT_EQ(b.localPlayer().actorNumber(), 2);
  EXPECT_FALSE(b.isMasterClient());
  EXPECT_EQ(b.masterClient().actorNumber(), 1);
  EXPECT_EQ(b.masterClient().nickName(), "Ana");
  EXPECT_EQ(b.masterClient().GetText("pic"), "Empty:2");
  EXPECT_EQ(b.masterClient().GetInt("striker"), 5);

  // The player handed to the report already carries what the newcomer published.
  const Player newcomer = first.Find("PlayerEntered 2")->player;
  EXPECT_EQ(newcomer.nickName(), "Bea");
  EXPECT_EQ(newcomer.GetText("pic"), "Empty:3");
  EXPECT_EQ(newcomer.GetInt("striker"), 4);
  EXPECT_FALSE(newcomer.isLocal());
  EXPECT_TRUE(a.localPlayer().isMasterClient());
  ASSERT_EQ(a.players().size(), 2u);
  ASSERT_EQ(a.otherPlayers().size(), 1u);
  // The player kept from the report and the one listed by the client must compare equal.
  EXPECT_EQ(a.otherPlayers()[0], newcomer);

  // Once both are there the room is made invisible and closed; both devices see it, and nobody else
  // gets in.
  a.currentRoom()->SetVisible(false);
  a.currentRoom()->SetOpen(false);
  EXPECT_FALSE(a.currentRoom()->isOpen()) << "applied here at once";
  // The room is changed on one device and read on the other, so the change needs time to travel;
  // the caller's own copy needed none.
  harness.Advance(0.2);
  EXPECT_FALSE(b.currentRoom()->isVisible());
  EXPECT_FALSE(b.currentRoom()->isOpen());
}

TEST(MultiplayerMatchmaking, FriendsMeetInAPrivateRoomThatRandomMatchingNeverPicks) {
  Harness harness(3);
  NetworkRecorder& stranger = AddRecorder(harness.device(2));
  ASSERT_TRUE(harness.ConnectAll());
  RoomOptions hidden = TwoPlayers();
  // Invisible rooms are skipped by random matching but can still be entered by name, which is how
  // the friend gets in below.
  hidden.isVisible = false;
  hidden.emptyRoomTtlMs = 120000;
  ASSERT_TRUE(harness.client(0).JoinOrCreateRoom("4821", hidden));
  ASSERT_TRUE(harness.AdvanceUntil([&] { return harness.client(0).inRoom(); }));
  EXPECT_EQ(harness.client(0).currentRoom()->name(), "4821");
  EXPECT_EQ(harness.client(0).currentRoom()->emptyRoomTtlMs(), 120000);

  // The room holds one of its two players at this point, so a place is free. The failure therefore
  // comes from the room being hidden, not from it being full.
  ASSERT_TRUE(harness.client(2).JoinRandomRoom(2));
  ASSERT_TRUE(harness.AdvanceUntil([&] { return stranger.Saw("JoinRandomFailed NoRandomRoom"); }));

  // The friend types the code.
  ASSERT_TRUE(harness.client(1).JoinOrCreateRoom("4821", hidden));
  ASSERT_TRUE(harness.AdvanceUntil([&] { return harness.client(1).inRoom(); }));
  EXPECT_EQ(harness.client(1).currentRoom()->playerCount(), 2);
  // The master is still actor 1, so the same call that created the room for the first friend
  // joined it for the second.
  EXPECT_EQ(harness.client(1).masterClient().actorNumber(), 1);
}

// Each failure comes back through the report of the operation that asked, with its own error.
TEST(MultiplayerMatchmaking, FailedEntriesAreReportedByOperationWithTheirError) {
  Harness harness(3);
  NetworkRecorder& third = AddRecorder(harness.device(2));
  // The last argument lets only the first two devices enter, which fills the room and leaves the
  // third outside to try the failing operations.
  ASSERT_TRUE(harness.MeetInRoom("full", TwoPlayers(), 2));
  ASSERT_TRUE(harness.client(2).isConnectedAndReady()) << "connected by MeetInRoom, not in the room";

  // The operation returns whether the request was accepted for sending; the refusal itself comes
  // later as the text in report.
  struct Case {
    std::string what;
    std::function<bool(NetworkClient&)> operation;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"a room that does not exist", [](NetworkClient& c) { return c.JoinRoom("9999"); },
       "JoinRoomFailed RoomNotFound"},
      {"a full room", [](NetworkClient& c) { return c.JoinRoom("full"); }, "JoinRoomFailed RoomFull"},
      {"creating a room whose name is taken", [](NetworkClient& c) { return c.CreateRoom("full"); },
       "CreateRoomFailed NameExists"},
      {"join-or-create of a full room", [](NetworkClient& c) { return c.JoinOrCreateRoom("full"); },
       "JoinRoomFailed RoomFull"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two cases expect the same text, JoinRoomFailed RoomFull, so seeing it is not enough: the
    // fourth case would pass on the second one's report. Counting asks for a new one, from 0 to 1
    // and later from 1 to 2.
    const int before = third.Count(c.report);
    ASSERT_TRUE(c.operation(harness.client(2)));
    ASSERT_TRUE(harness.AdvanceUntil([&] { return third.Count(c.report) == before + 1; }, 2.0));
    EXPECT_EQ(harness.client(2).state(), ClientState::kConnectedToMaster)
        << "still connected, ready to retry";
  }

  // A room that has started is closed: a friend typing its code is refused with that reason.
  harness.client(0).currentRoom()->SetOpen(false);
  harness.Advance(0.1);
  // Leaving frees one of the two places, so the refusal below can only be due to the closed room
  // and not to a full one.
  ASSERT_TRUE(harness.client(1).LeaveRoom(false));
  harness.Advance(0.1);
  ASSERT_TRUE(harness.client(2).JoinRoom("full"));
  ASSERT_TRUE(harness.AdvanceUntil([&] { return third.Saw("JoinRoomFailed RoomClosed"); }, 2.0));
  EXPECT_FALSE(harness.client(2).RejoinRoom("full")) << "there is no place of its own to go back to";
}

TEST(MultiplayerMatchmaking, LeavingReportsTheLeftRoomHereAndThePlayerLeftThere) {
  Harness harness(2);
  NetworkRecorder& first = AddRecorder(harness.device(0));
  NetworkRecorder& second = AddRecorder(harness.device(1));
  ASSERT_TRUE(harness.MeetInRoom("r", TwoPlayers()));
  // Taken while the player is still in the room, to check later what a kept handle says once they
  // have left.
  const Player leaving = harness.client(0).GetPlayer(2);

  ASSERT_TRUE(harness.client(1).LeaveRoom(/*becomeInactive=*/false));
  EXPECT_EQ(harness.client(1).state(), ClientState::kLeaving);
  ASSERT_TRUE(harness.AdvanceUntil([&] { return second.Saw("LeftRoom") && first.Saw("PlayerLeft 2"); }));
  EXPECT_EQ(harness.client(1).state(), ClientState::kConnectedToMaster);
  EXPECT_EQ(harness.client(1).currentRoom(), nullptr);
  EXPECT_EQ(harness.client(0).currentRoom()->playerCount(), 1);
  EXPECT_FALSE(leaving.inRoom()) << "a kept handle says the player has gone";
  EXPECT_EQ(leaving.actorNumber(), 2) << "and still names them";

  // The master leaves: the room hands the role on.
  ASSERT_TRUE(harness.client(1).JoinRoom("r"));
  // Entering again after a full leave gives a new actor number: the player who was 2 is now 3, the
  // number expected in the master report below.
  ASSERT_TRUE(harness.AdvanceUntil([&] { return harness.client(1).inRoom(); }));
  EXPECT_FALSE(harness.client(1).isMasterClient());
  ASSERT_TRUE(harness.client(0).LeaveRoom(false));
  ASSERT_TRUE(harness.AdvanceUntil([&] { return second.Saw("MasterSwitched 3"); }));
  EXPECT_TRUE(harness.client(1).isMasterClient());
}

TEST(MultiplayerMatchmaking, PlayerPropertiesChangedInTheRoomReachTheOthers) {
  Harness harness(2);
  NetworkRecorder& second = AddRecorder(harness.device(1));
  ASSERT_TRUE(harness.MeetInRoom("r", TwoPlayers()));
  harness.client(0).SetLocalPlayerProperties({{"striker", std::int64_t{7}}, {"pic", std::monostate{}}});
  harness.client(0).SetNickName("Ana");
  EXPECT_EQ(harness.client(0).localPlayer().GetInt("striker"), 7) << "applied here at once";
  // Two changes were made, the properties and the nickname, and both arrive as property reports.
  // Stopping at the first could read the master before the name is there.
  ASSERT_TRUE(harness.AdvanceUntil([&] { return second.Count("PlayerProperties 1") >= 2; }));
  const Player master = harness.client(1).masterClient();
  EXPECT_EQ(master.GetInt("striker"), 7);
  EXPECT_FALSE(master.customProperties().contains("pic")) << "nil removes";
  EXPECT_EQ(master.nickName(), "Ana");
}

TEST(MultiplayerMatchmaking, ReportsReachOnlyLiveActiveAndEnabledComponents) {
  Harness harness(2);
  NetworkRecorder& live = AddRecorder(harness.device(0));
  NetworkRecorder& disabled = AddRecorder(harness.device(0));
  NetworkRecorder& hidden = AddRecorder(harness.device(0));
  // Held through a Ref rather than a plain reference, since it is tested after its object is gone;
  // a plain reference would dangle.
  engine::Ref<NetworkRecorder> destroyed = AddRecorder(harness.device(0));
  // Only the first device enters now, while all four recorders still work. The second device's
  // entry is kept for later, as the report that tells them apart.
  ASSERT_TRUE(harness.MeetInRoom("r", TwoPlayers(), 1));
  disabled.enabled = false;
  hidden.gameObject().SetActive(false);
  const std::size_t before = live.entries.size();
  harness.device(0).Destroy(destroyed->gameObject());
  harness.Advance(0.02);
  // The component must be gone before the second device enters, so that the report is sent out
  // after one of its former receivers has been destroyed.
  ASSERT_FALSE(destroyed);

  // The same room name with the default count brings in the second device, which causes
  // PlayerEntered 2 on the first.
  ASSERT_TRUE(harness.MeetInRoom("r", TwoPlayers()));
  EXPECT_TRUE(live.Saw("PlayerEntered 2"));
  EXPECT_GT(live.entries.size(), before);
  EXPECT_FALSE(disabled.Saw("PlayerEntered 2"));
  EXPECT_FALSE(hidden.Saw("PlayerEntered 2"));
}

TEST(MultiplayerMatchmaking, OfflineModeEntersALocalRoomWithoutAService) {
  Harness harness(1);
  NetworkRecorder& recorder = AddRecorder(harness.device(0));
  NetworkClient& client = harness.client(0);
  ASSERT_TRUE(client.SetOfflineMode(true));
  EXPECT_TRUE(client.isConnected());
  EXPECT_FALSE(client.ConnectUsingSettings()) << "no connection while offline";
  harness.Advance(0.02);
  EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"ConnectedToMaster"});

  ASSERT_TRUE(client.JoinRandomRoom(2));
  harness.Advance(0.02);
  // Online, a random join with no room fails and the caller has to create one. Offline the same
  // call makes the room itself, so the exact list shows creation, then entry, and no failure
  // report.
  EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{"ConnectedToMaster", "CreatedRoom", "JoinedRoom"}));
  ASSERT_TRUE(client.inRoom());
  EXPECT_EQ(client.localPlayer().actorNumber(), 1);
  EXPECT_TRUE(client.isMasterClient());
  EXPECT_EQ(client.currentRoom()->playerCount(), 1);

  ASSERT_TRUE(client.LeaveRoom());
  harness.Advance(0.02);
  EXPECT_TRUE(recorder.Saw("LeftRoom"));
  EXPECT_FALSE(client.inRoom());
  // Leaving the room does not end offline mode. The mode itself is what counted as being
  // connected, so switching it off ends that too.
  ASSERT_TRUE(client.SetOfflineMode(false));
  EXPECT_FALSE(client.isConnected());
}

}  // namespace
