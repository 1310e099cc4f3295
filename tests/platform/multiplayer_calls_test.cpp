// Remote calls between two devices in one room: targets, order, the sender's own copy running inside
// the sending call, the sender stamped by the service, and calls that must be dropped.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "platform/multiplayer.h"
#include "protocol/codec.h"
#include "support/harness.h"

namespace {

using engine::net::NetworkView;
using engine::net::RoomOptions;
using engine::net::RpcInfo;
using engine::net::RpcTarget;
using support::Harness;
namespace protocol = rooms::protocol;

// The receiving end of the calls: what ran, with whose stamp, in order.
struct Receiver : engine::Component {
  // Equality covers both the stamped sender and the text, so comparing two lists of notes also
  // checks who each call came from.
  struct Note {
    int sender;
    std::string text;
    friend bool operator==(const Note&, const Note&) = default;
  };
  // Note_ and ShowMessage both append here, so the list shows the order in which the two handlers
  // ran.
  std::vector<Note> notes;
  std::vector<std::tuple<glm::vec3, glm::vec3, glm::quat>> moves;

  // The view is dereferenced without a check, so the object must already carry its NetworkView
  // when this component is added. The names registered here are the ones that senders pass to Rpc
  // and RpcTo.
  void Awake() override {
    NetworkView& view = *gameObject().GetComponent<NetworkView>();
    view.RegisterRpc("Note", this, &Receiver::Note_);
    view.RegisterRpc("MoveStriker", this, &Receiver::MoveStriker);
    view.RegisterRpc("ShowMessage", this, &Receiver::ShowMessage);
  }
  // The trailing RpcInfo is not an argument of the call: senders pass only the text, and the
  // sender's number is read from the info.
  void Note_(std::string text, const RpcInfo& info) {
    notes.push_back({info.sender.actorNumber(), std::move(text)});
  }
  void MoveStriker(glm::vec3 velocity, const glm::vec3& pos, glm::quat rot) {
    moves.emplace_back(velocity, pos, rot);
  }
  // Keeps the stamped sender and the number claimed in the arguments side by side, so a test can
  // see them disagree: stamp 3 with the arguments "you lose" and 1 gives {3, "you lose claims 1"}.
  void ShowMessage(const std::string& message, int senderId, const RpcInfo& info) {
    notes.push_back({info.sender.actorNumber(), message + " claims " + std::to_string(senderId)});
  }
};

// The match controller's kind of object: a scene object with a fixed view id on every device.
Receiver& AddController(engine::Device& device) {
  // The view goes on before the Receiver because Receiver::Awake looks it up. Its id is 1 on each
  // device, which is also the id the hand-built remote calls below address.
  engine::GameObject& object = device.CreateGameObject("Controller");
  object.AddComponent<NetworkView>(1);
  return object.AddComponent<Receiver>();
}

RoomOptions Room(int players) {
  RoomOptions options;
  options.maxPlayers = players;
  return options;
}

// Two devices, actors 1 and 2, already in the room "calls" when a test body starts, each with a
// Receiver on its controller.
struct MultiplayerCallsInARoom : ::testing::Test {
  void SetUp() override {
    // Latencies that differ, with jitter, so nothing here holds only by luck of timing.
    rooms::memory::LinkSettings slow;
    slow.latency = std::chrono::milliseconds(40);
    slow.jitter = std::chrono::milliseconds(30);
    // Only link 1 is slowed. The other keeps the harness's own settings, so the two devices work
    // under different delays.
    harness.SetLink(1, slow);
    // Controllers are made before the devices meet, so the handlers are registered before a call
    // can arrive.
    first = &AddController(harness.device(0));
    second = &AddController(harness.device(1));
    // The room takes three players but only two devices meet in it. The free place is what lets
    // RawPeer enter as actor 3.
    ASSERT_TRUE(harness.MeetInRoom("calls", Room(3), 2));
  }
  NetworkView& View(int device) {
    return *harness.device(device).Find("Controller")->GetComponent<NetworkView>();
  }

  Harness harness{2};
  Receiver* first = nullptr;
  Receiver* second = nullptr;
};

// Builds the expected lists while sending, then compares them one sender at a time. Over 30 rounds
// device 0 expects 15 of its own calls and 30 from device 1; device 1 expects 23 from device 0 and
// 15 of its own.
TEST_F(MultiplayerCallsInARoom, CallsReachTheirTargetsInSendingOrderAndAllRunsOnTheSenderInsideTheCall) {
  // Both devices send interleaved calls to every kind of target.
  std::vector<Receiver::Note> expectedOnFirst;
  std::vector<Receiver::Note> expectedOnSecond;
  for (int i = 0; i < 30; ++i) {
    const std::string a = "a" + std::to_string(i);
    const std::string b = "b" + std::to_string(i);
    switch (i % 4) {
      case 0: {
        // No time is advanced between this call and the check below, so the note can only come
        // from a copy that ran inside Rpc.
        ASSERT_TRUE(View(0).Rpc("Note", RpcTarget::kAll, a));
        // Already run here, before the call returned.
        EXPECT_EQ(first->notes.back(), (Receiver::Note{1, a}));
        expectedOnFirst.push_back({1, a});
        expectedOnSecond.push_back({1, a});
        break;
      }
      case 1:
        // Nothing is added to the first device's list: a copy run on the sender would break the
        // comparison at the end.
        ASSERT_TRUE(View(0).Rpc("Note", RpcTarget::kOthers, a));
        expectedOnSecond.push_back({1, a});
        break;
      case 2:
        ASSERT_TRUE(View(0).RpcTo("Note", 2, a));
        expectedOnSecond.push_back({1, a});
        break;
      case 3:
        // To oneself: runs here at once and nowhere else.
        ASSERT_TRUE(View(0).RpcTo("Note", harness.client(0).localPlayer(), a));
        EXPECT_EQ(first->notes.back(), (Receiver::Note{1, a}));
        expectedOnFirst.push_back({1, a});
        break;
    }
    // Device 1 alternates its targets independently of the switch above: even rounds also run on
    // itself, odd rounds only on the other device.
    ASSERT_TRUE(View(1).Rpc("Note", i % 2 == 0 ? RpcTarget::kAll : RpcTarget::kOthers, b));
    if (i % 2 == 0) {
      EXPECT_EQ(second->notes.back(), (Receiver::Note{2, b}));
      expectedOnSecond.push_back({2, b});
    }
    // Outside the condition because both targets reach the first device.
    expectedOnFirst.push_back({2, b});
    // One frame is about 17 ms, less than the 40 ms latency of the slowed link, so calls from
    // several rounds are under way together and a reordering would have a chance to show.
    harness.Advance(1.0 / 60.0);
  }
  // Gives the last calls time to arrive before the lists are compared.
  harness.Advance(1.0);

  // Per sender, the arrival order is the sending order; between senders only the interleaving differs.
  auto from = [](const std::vector<Receiver::Note>& notes, int sender) {
    std::vector<Receiver::Note> out;
    for (const auto& n : notes) {
      if (n.sender == sender) out.push_back(n);
    }
    return out;
  };
  for (int sender : {1, 2}) {
    SCOPED_TRACE(sender);
    EXPECT_EQ(from(first->notes, sender), from(expectedOnFirst, sender));
    EXPECT_EQ(from(second->notes, sender), from(expectedOnSecond, sender));
  }
}

TEST_F(MultiplayerCallsInARoom, TypedArgumentsArriveIntactOnTheSameObject) {
  // The values are compared exactly after the trip. 0.2 and the quarter turn below have no exact
  // binary form, so extra rounding on the way would be likely to show.
  const glm::vec3 velocity(0.25f, 0.0f, -1.5f);
  const glm::vec3 pos(1.0f, 0.2f, -3.0f);
  const glm::quat rot = glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0));
  ASSERT_TRUE(View(0).Rpc("MoveStriker", RpcTarget::kAll, velocity, pos, rot));
  // Checked before time advances: the sender's own copy has already run.
  ASSERT_EQ(first->moves.size(), 1u);
  // Well beyond the slowed link's 40 ms latency and 30 ms jitter.
  harness.Advance(0.3);
  ASSERT_EQ(second->moves.size(), 1u);
  EXPECT_EQ(second->moves[0], std::make_tuple(velocity, pos, rot)) << "32-bit floats travel exactly";
}

// A refused call returns false and must leave no trace on either side: no local run, no message,
// no lost connection.
TEST_F(MultiplayerCallsInARoom, CallsThatCannotGoAreRefusedBeforeTheyLeave) {
  // A vector that is not finite would get this device closed by the service; it never leaves.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(
      View(0).Rpc("MoveStriker", RpcTarget::kAll, glm::vec3(nan), glm::vec3(0), glm::quat(1, 0, 0, 0)));
  EXPECT_TRUE(first->moves.empty()) << "nor runs here, so the devices do not drift apart";
  EXPECT_FALSE(View(0).Rpc("Note", RpcTarget::kAll, std::string(5000, 'x')))
      << "over the service's text limit";
  EXPECT_FALSE(View(0).RpcTo("Note", 7, std::string("to nobody"))) << "actor 7 is not in the room";

  // Neither costs the connection.
  harness.Advance(0.5);
  EXPECT_TRUE(harness.client(0).inRoom());
  ASSERT_TRUE(View(0).Rpc("Note", RpcTarget::kOthers, std::string("still here")));
  harness.Advance(0.3);
  // Exactly one note also shows that the 5000-character text, which was aimed at this device too,
  // did not arrive.
  ASSERT_EQ(second->notes.size(), 1u);
  EXPECT_EQ(second->notes[0].text, "still here");
}

// A third player speaking the protocol directly, to send what the client layer would never send.
struct RawPeer {
  explicit RawPeer(Harness& h) : harness(h), connection(h.hub().Open()) {}
  // The assertion returns from Send alone, not from the test that called it. Such assertions need
  // a void function, which is why Enter reports failure through its result instead.
  void Send(const protocol::Message& message) const {
    ASSERT_TRUE(connection->Send(protocol::ChannelFor(message), protocol::Encode(message)));
  }
  // Waits for the connection, introduces itself, asks for the room and polls until the service
  // names its actor. Returns false if either wait runs out.
  bool Enter(const std::string& room) {
    if (!harness.AdvanceUntil(
            [&] { return connection->state() == rooms::memory::Connection::State::kConnected; })) {
      return false;
    }
    // Uses the app id and version of device 0, since a peer with another version would not find
    // the room.
    Send(protocol::Connect{harness.client(0).connectionSettings.appId,
                           harness.client(0).connectionSettings.appVersion});
    Send(protocol::JoinRoom{room});
    return harness.AdvanceUntil([&] {
      // Takes all waiting events in each round. Connection events, frames that do not decode and
      // other messages are skipped; only RoomEntered matters here.
      while (auto event = connection->Poll()) {
        if (event->kind != rooms::memory::Connection::EventKind::kFrame) continue;
        auto decoded = protocol::Decode(event->frame);
        if (decoded && std::holds_alternative<protocol::RoomEntered>(decoded.value())) {
          actor = std::get<protocol::RoomEntered>(decoded.value()).actor;
        }
      }
      // Zero stands for "not in the room yet", so this relies on actor numbers starting at 1.
      return actor != 0;
    });
  }
  // Held by reference, so the harness must outlive the peer.
  Harness& harness;
  std::unique_ptr<rooms::memory::Connection> connection;
  int actor = 0;
};

TEST_F(MultiplayerCallsInARoom, TheReceiverSeesTheSenderTheServiceStamped) {
  RawPeer raw(harness);
  ASSERT_TRUE(raw.Enter("calls"));
  // The two devices hold 1 and 2, so the third to enter gets 3.
  ASSERT_EQ(raw.actor, 3);
  // Its arguments say it is actor 1 (the master); nothing in a call can make that true.
  raw.Send(
      protocol::RemoteCall{1,
                           "ShowMessage",
                           protocol::Target::kAll,
                           0,
                           {protocol::Value{std::string("you lose")}, protocol::Value{std::int64_t{1}}}});
  harness.Advance(0.3);
  ASSERT_EQ(first->notes.size(), 1u);
  // The 3 comes from the service's stamp and the 1 from the arguments, so the handler can tell the
  // claim from the real sender.
  EXPECT_EQ(first->notes[0], (Receiver::Note{3, "you lose claims 1"}));
  ASSERT_EQ(second->notes.size(), 1u);
  EXPECT_EQ(second->notes[0].sender, 3);
}

// Sends one bad call at a time to both devices and expects each to log the reason, run no handler
// and stay usable.
TEST_F(MultiplayerCallsInARoom, CallsThatDoNotFitAreLoggedAndDroppedWithoutHarm) {
  RawPeer raw(harness);
  ASSERT_TRUE(raw.Enter("calls"));
  struct Case {
    std::string what;
    protocol::RemoteCall call;
    std::string logged;
  };
  // Wraps a value with its exact C++ type, so the integers below are spelled as 64-bit and the
  // texts as std::string to pick the intended kind.
  const auto value = [](auto v) { return protocol::Value{v}; };
  const std::vector<Case> cases = {
      {"too few arguments",
       {1, "MoveStriker", protocol::Target::kAll, 0, {value(protocol::Vec3{}), value(protocol::Vec3{})}},
       "dropped call 'MoveStriker' on view 1 from actor 3: it takes (vector3, vector3, rotation), the call "
       "carries (vector3, vector3)"},
      {"arguments of the wrong kinds",
       {1,
        "MoveStriker",
        protocol::Target::kAll,
        0,
        {value(std::int64_t{1}), value(std::string("x")), value(true)}},
       "the call carries (integer, text, boolean)"},
      {"a float, which no call carries",
       {1, "Note", protocol::Target::kAll, 0, {value(2.5)}},
       "argument 1 is float, which no call carries"},
      {"an integer beyond 32 bits",
       {1, "ShowMessage", protocol::Target::kAll, 0, {value(std::string("x")), value(std::int64_t{1} << 40)}},
       "argument 2 is integer, which no call carries"},
      {"a name nobody registered",
       {1, "Explode", protocol::Target::kAll, 0, {}},
       "dropped call 'Explode' on view 1 of 'Controller' from actor 3: nothing here handles it"},
      {"a view that does not exist here",
       {999, "Note", protocol::Target::kAll, 0, {value(std::string("x"))}},
       "dropped call 'Note' from actor 3: there is no view 999 here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raw.Send(c.call);
    harness.Advance(0.3);
    // The calls go to all, so each device must drop and log its own copy.
    EXPECT_TRUE(harness.Logged(0, c.logged));
    EXPECT_TRUE(harness.Logged(1, c.logged));
  }
  EXPECT_TRUE(first->moves.empty());
  EXPECT_TRUE(first->notes.empty());

  // The devices go on as before.
  ASSERT_TRUE(View(1).Rpc("Note", RpcTarget::kOthers, std::string("after")));
  harness.Advance(0.3);
  // Comparing the whole list shows that the good call ran and that none of the bad ones ran late.
  EXPECT_EQ(first->notes, (std::vector<Receiver::Note>{{2, "after"}}));
  EXPECT_TRUE(harness.client(0).inRoom());
}

TEST_F(MultiplayerCallsInARoom, AHandlerWhoseComponentIsDestroyedNoLongerRuns) {
  // A second Receiver on the same object registers the same names on the same view, giving "Note"
  // two handlers on device 1.
  Receiver& extra = harness.device(1).Find("Controller")->AddComponent<Receiver>();
  ASSERT_TRUE(View(0).Rpc("Note", RpcTarget::kOthers, std::string("one")));
  harness.Advance(0.3);
  EXPECT_EQ(extra.notes.size(), 1u) << "every registered handler of the name runs";
  EXPECT_EQ(second->notes.size(), 1u);
  // The reference is dead from here on, so the checks below read only the surviving receiver.
  harness.device(1).DestroyImmediate(extra);
  ASSERT_TRUE(View(0).Rpc("Note", RpcTarget::kOthers, std::string("two")));
  harness.Advance(0.3);
  EXPECT_EQ(second->notes.size(), 2u);
}

TEST_F(MultiplayerCallsInARoom, ABurstBeyondTheServicesRateWaitsItsTurnInsteadOfCostingTheConnection) {
  // The service closes a peer that sends more than 240 messages at once; 600 in one frame must still
  // all arrive, in order, and the sender must stay in the room.
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(View(0).Rpc("Note", RpcTarget::kOthers, std::to_string(i)));
  // Of the 600 calls, 360 are beyond the 240 that may go at once, so the wait is allowed up to 20
  // seconds.
  ASSERT_TRUE(harness.AdvanceUntil([&] { return second->notes.size() == 600; }, 20.0));
  for (int i = 0; i < 600; ++i) ASSERT_EQ(second->notes[static_cast<std::size_t>(i)].text, std::to_string(i));
  EXPECT_TRUE(harness.client(0).inRoom());
  // Asks the service itself, so a close followed by a quiet return could not pass unnoticed.
  EXPECT_EQ(harness.hub().service().stats().peers_closed, 0u);
}

// The same view is tried twice: first in no room, where the call is refused and does not run even
// locally, then in an offline room, where this device is the only player.
TEST(MultiplayerCalls, OutsideARoomNothingIsSentAndOfflineCallsToAllRunLocally) {
  Harness harness(1);
  Receiver& receiver = AddController(harness.device(0));
  NetworkView& view = *harness.device(0).Find("Controller")->GetComponent<NetworkView>();
  EXPECT_FALSE(view.Rpc("Note", RpcTarget::kAll, std::string("lost")));
  EXPECT_TRUE(receiver.notes.empty());
  EXPECT_FALSE(view.isMine()) << "nothing is this device's while it is in no room";

  // Offline mode is switched on before the room is created, so no connection is needed.
  ASSERT_TRUE(harness.client(0).SetOfflineMode(true));
  ASSERT_TRUE(harness.client(0).CreateRoom("practice"));
  harness.Advance(0.02);
  EXPECT_TRUE(view.isMine());
  ASSERT_TRUE(view.Rpc("Note", RpcTarget::kAll, "all"));
  // Accepted although nobody else is there to receive it; the final list shows that it ran
  // nowhere.
  ASSERT_TRUE(view.Rpc("Note", RpcTarget::kOthers, std::string("others")));
  ASSERT_TRUE(view.RpcTo("Note", 1, std::string("self")));
  EXPECT_EQ(receiver.notes, (std::vector<Receiver::Note>{{1, "all"}, {1, "self"}}));
}

}  // namespace
