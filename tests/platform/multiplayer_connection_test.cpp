// The room client's connection: stored settings, the client parameters and their ENet mapping, a
// device that stops answering, the causes a disconnect is reported with, and coming back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/multiplayer.h"
#include "support/harness.h"
#include "support/network_recorder.h"

namespace {

using engine::net::ClientParameters;
using engine::net::ConnectionSettings;
using engine::net::DisconnectCause;
using engine::net::EnetPeerTimeouts;
using engine::net::RoomOptions;
using support::Harness;
using support::NetworkRecorder;

// The recorder sits on an object of its own. Tests add it before connecting so that it hears the
// callbacks from the start.
NetworkRecorder& AddRecorder(engine::Device& device) {
  return device.CreateGameObject("Recorder").AddComponent<NetworkRecorder>();
}

// With the default of 0 the room keeps no place for a player who drops; a positive value keeps it
// for that many milliseconds.
RoomOptions Room(std::int64_t playerTtlMs = 0) {
  RoomOptions options;
  options.maxPlayers = 2;
  options.playerTtlMs = playerTtlMs;
  return options;
}

TEST(MultiplayerConnection, SettingsComeFromTheProfileStoreWithDefaults) {
  engine::Device device;
  // Nothing has been stored yet, so this load shows the defaults.
  ConnectionSettings defaults = ConnectionSettings::Load(device.prefs(), device.app());
  EXPECT_EQ(defaults.serverAddress, "127.0.0.1:5055");
  EXPECT_EQ(defaults.appId, "brevanta");
  EXPECT_EQ(defaults.appVersion, device.app().VersionLabel());
  // The comparison above would also hold if both labels were empty; this rules that out.
  EXPECT_FALSE(defaults.appVersion.empty());

  device.prefs().SetString(ConnectionSettings::kServerAddressKey, "rooms.example:6000");
  device.prefs().SetString(ConnectionSettings::kAppIdKey, "brevanta-test");
  device.prefs().SetString(ConnectionSettings::kAppVersionKey, "2.0");
  ConnectionSettings stored = ConnectionSettings::Load(device.prefs(), device.app());
  EXPECT_EQ(stored.serverAddress, "rooms.example:6000");
  EXPECT_EQ(stored.appId, "brevanta-test");
  EXPECT_EQ(stored.appVersion, "2.0");
}

// The resend limit is two to the power of the allowance, capped at 2^20: 7 gives 128, 5 gives 32
// and 99 gives 1u << 20. The disconnect timeout fills both the minimum and the maximum, and -1
// becomes 1.
TEST(MultiplayerConnection, ClientParametersMapOntoEnetPeerTimeouts) {
  struct Case {
    int quick;
    int allowance;
    std::int64_t timeoutMs;
    // Resend limit, then minimum and maximum timeout. ENet lets the resend limit end a connection
    // only once the minimum has passed, so an equal minimum and maximum leave the timeout in
    // charge.
    EnetPeerTimeouts expected;
  };
  const std::vector<Case> cases = {
      // What the match sets: the resend limit cannot end the connection before the disconnect timeout.
      {3, 7, 30000, {128, 30000, 30000}},
      {0, 1, 1000, {2, 1000, 1000}},
      {5, 5, 2000, {32, 2000, 2000}},
      {-4, 99, -1, {1u << 20, 1, 1}},  // nonsense is clamped, never 0 (ENet's "default")
  };
  for (const Case& c : cases) {
    ClientParameters p;
    p.quickResendAttempts = c.quick;
    p.sentCountAllowance = c.allowance;
    p.disconnectTimeoutMs = c.timeoutMs;
    EXPECT_EQ(engine::net::ToEnetPeerTimeouts(p), c.expected)
        << c.quick << " " << c.allowance << " " << c.timeoutMs;
  }
}

TEST(MultiplayerConnection, AnUnreachableAddressIsReportedAsAFailedConnection) {
  engine::Device device;
  engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(device);
  NetworkRecorder& recorder = AddRecorder(device);
  client.connectionSettings.serverAddress = "no port here";
  // The refusal is immediate, yet the cause is still delivered as a callback, so the panel needs
  // only one way to learn of failures.
  EXPECT_FALSE(client.ConnectUsingSettings());
  device.Tick(0.02);
  // The whole list is compared: one report and nothing else.
  EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Disconnected ConnectFailed"});
  EXPECT_EQ(client.state(), engine::net::ClientState::kDisconnected);
}

TEST(MultiplayerConnection, ADeviceThatStopsAnsweringIsReportedAsLeftWithinTheDisconnectTimeout) {
  Harness harness(2);
  NetworkRecorder& stays = AddRecorder(harness.device(0));
  NetworkRecorder& freezes = AddRecorder(harness.device(1));
  // Set before MeetInRoom, so the connections are made with the short timeout.
  for (int i = 0; i < 2; ++i) harness.client(i).parameters.disconnectTimeoutMs = 4000;
  ASSERT_TRUE(harness.MeetInRoom("cut", Room()));

  const double cutAt = harness.now();
  harness.CutLink(1);
  ASSERT_TRUE(harness.AdvanceUntil([&] { return stays.Saw("PlayerLeft 2"); }, 10.0));
  // Uses the time the recorder noted for the event rather than the time the wait ended.
  const double reportedAfter = stays.Find("PlayerLeft 2")->time - cutAt;
  // The timeout runs from the last thing heard, which can be somewhat earlier than the cut, so a
  // little under 4 seconds is accepted.
  EXPECT_GT(reportedAfter, 3.5) << "not before the timeout: a slow device is not a gone one";
  EXPECT_LE(reportedAfter, 4.1);
  EXPECT_FALSE(stays.Find("PlayerLeft 2")->player.inRoom())
      << "the room keeps no place: it was gone for good";
  EXPECT_EQ(harness.client(0).currentRoom()->playerCount(), 1);

  // The frozen device finds out on its own, with a cause the panel can show.
  ASSERT_TRUE(harness.AdvanceUntil([&] { return freezes.Saw("Disconnected Timeout"); }, 1.0));
  EXPECT_EQ(harness.client(1).state(), engine::net::ClientState::kDisconnected);
  EXPECT_EQ(harness.client(1).currentRoom(), nullptr);
  EXPECT_FALSE(harness.client(1).isConnected());
}

// The place is kept for 60 seconds while the timeout is 2, so the device returns well within its
// time and must get back its number, room and properties.
TEST(MultiplayerConnection, AfterADropTheDeviceRejoinsAsTheSameActor) {
  Harness harness(2);
  NetworkRecorder& stays = AddRecorder(harness.device(0));
  NetworkRecorder& drops = AddRecorder(harness.device(1));
  for (int i = 0; i < 2; ++i) harness.client(i).parameters.disconnectTimeoutMs = 2000;
  ASSERT_TRUE(harness.MeetInRoom("back", Room(/*playerTtlMs=*/60000)));
  harness.client(1).SetLocalPlayerProperties({{"striker", std::int64_t{3}}});
  // Lets the property reach the service before the link is cut; otherwise there would be nothing
  // to bring back.
  harness.Advance(0.1);

  harness.CutLink(1);
  ASSERT_TRUE(
      harness.AdvanceUntil([&] { return drops.Saw("Disconnected Timeout") && stays.Saw("PlayerLeft 2"); }));
  // In contrast to the test above, the player who left is marked inactive rather than gone.
  EXPECT_TRUE(stays.Find("PlayerLeft 2")->player.isInactive())
      << "the room keeps the place for its time-to-live";
  // The count leaves out the inactive player although the place is still held; it returns to 2
  // after the rejoin.
  EXPECT_EQ(harness.client(0).currentRoom()->playerCount(), 1);

  ASSERT_TRUE(harness.client(1).ReconnectAndRejoin());
  ASSERT_TRUE(harness.AdvanceUntil([&] { return harness.client(1).inRoom(); }));
  // The first connection accounts for one report; a second would mean that the client went through
  // the master again.
  EXPECT_FALSE(drops.Count("ConnectedToMaster") > 1) << "straight back into the room, no new matchmaking";
  EXPECT_EQ(harness.client(1).localPlayer().actorNumber(), 2);
  EXPECT_EQ(harness.client(1).currentRoom()->name(), "back");
  ASSERT_TRUE(harness.AdvanceUntil([&] { return stays.Saw("PlayerRejoined 2"); }));
  EXPECT_EQ(stays.Count("PlayerEntered 2"), 1) << "a rejoin is not a new player";
  // Read on device 0, so the value is what the other players see and not only the returning
  // device's own copy.
  EXPECT_EQ(harness.client(0).GetPlayer(2).GetInt("striker"), 3) << "its properties came back with it";
  EXPECT_EQ(harness.client(0).currentRoom()->playerCount(), 2);
}

TEST(MultiplayerConnection, ARejoinAfterThePlaceExpiredIsRefused) {
  Harness harness(2);
  NetworkRecorder& drops = AddRecorder(harness.device(1));
  ASSERT_TRUE(harness.MeetInRoom("gone", Room(/*playerTtlMs=*/1000)));
  harness.client(1).Disconnect();
  // Three seconds is well past the one second for which the place is kept.
  harness.Advance(3.0);
  EXPECT_TRUE(drops.Saw("Disconnected ClosedByClient"));
  // True means only that the attempt has started; the refusal arrives later as a callback.
  ASSERT_TRUE(harness.client(1).ReconnectAndRejoin());
  ASSERT_TRUE(harness.AdvanceUntil([&] { return drops.Saw("JoinRoomFailed RejoinRefused"); }));
  EXPECT_TRUE(harness.client(1).isConnectedAndReady()) << "connected, free to enter another room";
}

// Both players must hear the shutdown itself, and neither may be told of a departure or a new
// master on the way.
TEST(MultiplayerConnection, TheServiceNamesTheCauseWhenItClosesTheConnection) {
  Harness harness(2);
  NetworkRecorder& first = AddRecorder(harness.device(0));
  NetworkRecorder& second = AddRecorder(harness.device(1));
  ASSERT_TRUE(harness.MeetInRoom("shutdown", Room()));
  harness.hub().service().Shutdown();
  harness.Advance(0.2);
  EXPECT_TRUE(first.Saw("Disconnected ServerShutdown"));
  EXPECT_TRUE(second.Saw("Disconnected ServerShutdown"));
  // Nobody is told that the other left (which would hand one of them the match).
  for (const NetworkRecorder* recorder : {&first, &second}) {
    for (const std::string& text : recorder->Texts()) {
      EXPECT_FALSE(text.starts_with("PlayerLeft") || text.starts_with("MasterSwitched")) << text;
    }
  }
  // The recorder's texts above use this name, so the spelling is checked on its own as well.
  EXPECT_EQ(engine::net::ToString(DisconnectCause::kServerShutdown), "ServerShutdown");
}

TEST(MultiplayerConnection, ADeviceOfAnotherVersionNeverMeetsThisOne) {
  Harness harness(2);
  NetworkRecorder& other = AddRecorder(harness.device(1));
  // Changed before the device connects, since the version is sent along with the connection
  // request.
  harness.client(1).connectionSettings.appVersion = "0.9";
  ASSERT_TRUE(harness.MeetInRoom("v", Room(), 1));
  ASSERT_TRUE(harness.client(1).JoinRoom("v"));
  // The room exists under this very name, but for another version it is reported as not found
  // rather than as a mismatch.
  ASSERT_TRUE(harness.AdvanceUntil([&] { return other.Saw("JoinRoomFailed RoomNotFound"); }));
}

}  // namespace
