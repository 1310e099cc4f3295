#include <gtest/gtest.h>

#include "room_test_client.h"

namespace rooms::testing {
namespace {

using namespace protocol;
using namespace std::chrono_literals;

// A room as the match uses it: the master creates the dot holder (its dots are views 1002-1004), the
// discs and the ball; the dots' ownership follows the turn.
class Objects : public RoomFixture {
 public:
  void SetUp() override {
    RoomOptions options;
    options.max_players = 3;
    options.player_ttl_ms = 60000;
    master_ = &AddClient("master");
    Enter(*master_, CreateRoom{std::string("room"), options});
    other_ = &AddClient("other");
    Enter(*other_, JoinRoom{"room"});
    master_->Clear();
    other_->Clear();
  }

  void CreateMatchObjects() {
    master_->Send(Instantiate{"Trajectory Dots", Vec3{}, Quat{}, {1001, 1002, 1003, 1004}, std::nullopt});
    master_->Send(Instantiate{"Disc", Vec3{1, 0.1f, -3}, Quat{}, {1005}, std::nullopt});
    master_->Send(Instantiate{"SoccerBall", Vec3{0, 0.25f, 0}, Quat{}, {1006}, std::vector<Value>{true}});
    Step();
  }

  RoomTestClient* master_ = nullptr;
  RoomTestClient* other_ = nullptr;
};

std::vector<std::string> Templates(const std::vector<NetworkObject>& objects) {
  std::vector<std::string> out;
  for (const auto& object : objects) out.push_back(object.template_name);
  return out;
}

TEST_F(Objects, CreationsReachTheRoomAndAreCachedForRejoinersAndJoiners) {
  CreateMatchObjects();
  const auto created = other_->All<Instantiated>();
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[0].object.template_name, "Trajectory Dots");
  EXPECT_EQ(created[0].object.creator, 1);
  EXPECT_EQ(created[0].object.view_ids, (std::vector<std::int32_t>{1001, 1002, 1003, 1004}));
  EXPECT_EQ(created[2].object.position, (Vec3{0, 0.25f, 0}));
  EXPECT_EQ(created[2].object.data, std::vector<Value>{true});
  // The creator made them locally already; no echo.
  EXPECT_TRUE(master_->All<Instantiated>().empty());

  // The dots move to the other player, then one comes back; the disc is destroyed.
  master_->Send(TransferOwnership{1002, 2});
  master_->Send(TransferOwnership{1003, 2});
  master_->Send(DestroyObject{1005});
  Step();
  other_->Send(TransferOwnership{1003, 1});
  Step();
  ASSERT_EQ(other_->All<OwnershipChanged>().size(), 2u);
  ASSERT_EQ(other_->All<ObjectDestroyed>().size(), 1u);

  // The other device drops off the network; the server notices after its timeout and keeps the actor.
  const std::string token = other_->rejoin_token;
  other_->connection().CutLink();
  StepFor(10s + 10ms);
  ASSERT_TRUE(master_->Last<PlayerLeft>().has_value());
  EXPECT_TRUE(master_->Last<PlayerLeft>()->inactive);
  // Meanwhile the master creates one more object.
  master_->Send(Instantiate{"Late", Vec3{}, Quat{}, {1007}, std::nullopt});
  Step();

  RoomTestClient& back = AddClient("other");
  back.Send(RejoinRoom{"room", 2, token});
  Step();
  const auto rejoined = back.Last<RoomEntered>();
  ASSERT_TRUE(rejoined.has_value());
  EXPECT_EQ(rejoined->actor, 2);
  EXPECT_EQ(rejoined->operation, JoinOperation::kRejoin);
  EXPECT_EQ(Templates(rejoined->objects),
            (std::vector<std::string>{"Trajectory Dots", "SoccerBall", "Late"}));
  EXPECT_EQ(rejoined->view_owners, (std::vector<ViewOwner>{{1002, 2}}));
  const auto entered = master_->Last<PlayerEntered>();
  ASSERT_TRUE(entered.has_value());
  EXPECT_TRUE(entered->rejoined);
  EXPECT_EQ(entered->actor.actor, 2);

  // A newcomer gets the same picture, under a new number.
  RoomTestClient& third = AddClient("third");
  third.Send(JoinRoom{"room"});
  Step();
  const auto joined = third.Last<RoomEntered>();
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->actor, 3);
  EXPECT_EQ(joined->objects, rejoined->objects);
  EXPECT_EQ(joined->view_owners, rejoined->view_owners);
}

TEST_F(Objects, RejoinNeedsTheTokenAndTheTimeToLive) {
  const std::string token = other_->rejoin_token;
  ASSERT_EQ(token.size(), 32u);
  other_->Send(LeaveRoom{true});
  Step();

  RoomTestClient& impostor = AddClient("impostor");
  impostor.Send(RejoinRoom{"room", 2, std::string(token.size(), '0')});
  impostor.Send(RejoinRoom{"room", 1, token});  // another actor's number with this actor's token
  Step();
  const auto refusals = impostor.All<JoinFailed>();
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].code, JoinError::kRejoinRefused);
  EXPECT_EQ(refusals[1].code, JoinError::kRejoinRefused);

  // The player time-to-live runs out: the actor is gone for good.
  StepFor(60s, 100ms);
  const auto left = master_->All<PlayerLeft>();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].inactive);
  EXPECT_FALSE(left[1].inactive);
  other_->Send(RejoinRoom{"room", 2, token});
  Step();
  ASSERT_TRUE(other_->Last<JoinFailed>().has_value());
  EXPECT_EQ(other_->Last<JoinFailed>()->code, JoinError::kRejoinRefused);
}

TEST_F(Objects, ARejoinFromANewConnectionReplacesAStaleOne) {
  const std::string token = other_->rejoin_token;
  RoomTestClient& second_device = AddClient("other");
  second_device.Send(RejoinRoom{"room", 2, token});
  Step();
  ASSERT_TRUE(second_device.Last<RoomEntered>().has_value());
  EXPECT_EQ(other_->close_cause(), DisconnectCause::kRejoinedElsewhere);
  master_->Send(RemoteCall{1, "Ping", Target::kActor, 2, {}});
  Step();
  EXPECT_EQ(second_device.All<RelayedCall>().size(), 1u);
}

TEST_F(Objects, OwnershipRules) {
  CreateMatchObjects();
  struct Case {
    const char* name;
    RoomTestClient* sender;
    TransferOwnership request;
    std::optional<ErrorCode> error;
  };
  const std::vector<Case> cases = {
      {"the owner gives a dot away", master_, {1002, 2}, std::nullopt},
      {"a non-owner cannot take one", other_, {1003, 2}, ErrorCode::kNotOwner},
      {"the new owner hands it back", other_, {1002, 1}, std::nullopt},
      {"nobody can give to a stranger", master_, {1002, 9}, ErrorCode::kInvalidTarget},
      {"a scene view belongs to the master", master_, {5, 2}, std::nullopt},
      {"and the new owner may pass it on", other_, {5, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    master_->Clear();
    other_->Clear();
    c.sender->Send(c.request);
    Step();
    RoomTestClient* receiver = c.sender == master_ ? other_ : master_;
    if (c.error) {
      ASSERT_TRUE(c.sender->Last<ServerError>().has_value());
      EXPECT_EQ(c.sender->Last<ServerError>()->code, *c.error);
      EXPECT_TRUE(receiver->All<OwnershipChanged>().empty());
    } else {
      ASSERT_TRUE(receiver->Last<OwnershipChanged>().has_value());
      EXPECT_EQ(receiver->Last<OwnershipChanged>()->owner, c.request.new_owner);
      EXPECT_EQ(receiver->Last<OwnershipChanged>()->sender, c.sender->actor);
    }
  }
  // The master (room authority) may also take a view back from its owner.
  master_->Send(TransferOwnership{1004, 2});
  Step();
  master_->Send(TransferOwnership{1004, 1});
  Step();
  EXPECT_EQ(other_->Last<OwnershipChanged>()->owner, 1);
}

TEST_F(Objects, CreationRules) {
  CreateMatchObjects();
  master_->Clear();
  other_->Send(Instantiate{"Clash", Vec3{}, Quat{}, {1006}, std::nullopt});
  other_->Send(Instantiate{"Twice", Vec3{}, Quat{}, {2001, 2001}, std::nullopt});
  other_->Send(Instantiate{"None", Vec3{}, Quat{}, {}, std::nullopt});
  other_->Send(DestroyObject{1006});  // the master's ball
  other_->Send(DestroyObject{1002});  // not the first view of its object
  Step();
  const auto errors = other_->All<ServerError>();
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0].code, ErrorCode::kViewIdInUse);
  EXPECT_EQ(errors[1].code, ErrorCode::kViewIdInUse);
  EXPECT_EQ(errors[2].code, ErrorCode::kInvalidRequest);
  EXPECT_EQ(errors[3].code, ErrorCode::kNotOwner);
  EXPECT_EQ(errors[4].code, ErrorCode::kUnknownView);
  EXPECT_TRUE(master_->All<Instantiated>().empty());
  EXPECT_TRUE(master_->All<ObjectDestroyed>().empty());
}

StreamPose At(std::int32_t view, std::uint32_t sequence, float x) {
  return StreamPose{view, sequence, Vec3{x, 0.05f, -x}, Quat{}};
}

std::vector<std::int32_t> Views(const StreamBatchUpdate& update) {
  std::vector<std::int32_t> out;
  for (const StreamPose& pose : update.poses) out.push_back(pose.view_id);
  return out;
}

TEST_F(Objects, PositionsStreamFromTheOwnerOnlyOnePoseAtATimeInsideABatch) {
  CreateMatchObjects();
  other_->Send(Instantiate{"Disc", Vec3{}, Quat{}, {2001}, std::nullopt});
  Step();
  master_->Clear();
  other_->Clear();
  const ServiceStats before = hub().service().stats();

  // The owner's batch reaches the other player as one event, in order, with the sender stamped.
  master_->Send(StreamBatch{{At(1002, 1, 1), At(1003, 1, 2), At(1004, 1, 3)}});
  // The other player's batch mixes its own disc with the master's dots: only its own poses go on.
  other_->Send(StreamBatch{{At(1002, 1, 9), At(2001, 1, 4), At(1005, 1, 9), At(2001, 2, 5), At(4242, 1, 9)}});
  // A batch with nothing the sender controls relays nothing at all, not an empty event.
  other_->Send(StreamBatch{{At(1003, 2, 9), At(1006, 2, 9)}});
  Step();
  ASSERT_EQ(other_->All<StreamBatchUpdate>().size(), 1u);
  const StreamBatchUpdate mastered = other_->All<StreamBatchUpdate>().front();
  EXPECT_EQ(mastered.sender, 1);
  EXPECT_EQ(Views(mastered), (std::vector<std::int32_t>{1002, 1003, 1004}));
  EXPECT_EQ(mastered.poses[1], At(1003, 1, 2));
  ASSERT_EQ(master_->All<StreamBatchUpdate>().size(), 1u);
  const StreamBatchUpdate others = master_->All<StreamBatchUpdate>().front();
  EXPECT_EQ(others.sender, 2);
  EXPECT_EQ(others.poses, (std::vector<StreamPose>{At(2001, 1, 4), At(2001, 2, 5)}));
  const ServiceStats after = hub().service().stats();
  EXPECT_EQ(after.stream_batches_relayed - before.stream_batches_relayed, 2u);
  EXPECT_EQ(after.stream_updates_relayed - before.stream_updates_relayed, 5u) << "poses, per recipient";
  EXPECT_EQ(after.peers_closed, before.peers_closed);

  // After the hand-over the new owner streams and the old one is ignored, pose by pose; a single pose
  // goes the same way, as a batch of one.
  master_->Send(TransferOwnership{1002, 2});
  Step();
  master_->Clear();
  other_->Clear();
  other_->Send(StreamBatch{{At(2001, 3, 6), At(1002, 2, 2)}});
  master_->Send(StreamBatch{{At(1002, 3, 7), At(1003, 3, 8)}});
  master_->Send(StreamTransform{1002, 4, Vec3{7, 7, 7}, Quat{}});
  master_->Send(StreamTransform{1004, 4, Vec3{8, 8, 8}, Quat{}});
  Step();
  ASSERT_EQ(master_->All<StreamBatchUpdate>().size(), 1u);
  EXPECT_EQ(Views(master_->All<StreamBatchUpdate>().front()), (std::vector<std::int32_t>{2001, 1002}));
  const auto toOther = other_->All<StreamBatchUpdate>();
  ASSERT_EQ(toOther.size(), 2u);
  EXPECT_EQ(Views(toOther[0]), std::vector<std::int32_t>{1003});
  EXPECT_EQ(toOther[1].poses, (std::vector<StreamPose>{StreamPose{1004, 4, Vec3{8, 8, 8}, Quat{}}}));
}

TEST_F(Objects, ARoomOutlivesItsMasterAndItsObjectsTheirCreator) {
  CreateMatchObjects();
  RoomTestClient& third = AddClient("third");
  Enter(third, JoinRoom{"room"});
  master_->Send(TransferOwnership{1002, 2});
  Step();
  other_->Clear();
  third.Clear();

  master_->Send(LeaveRoom{});  // for good
  Step();
  for (RoomTestClient* client : {other_, &third}) {
    const auto left = client->Last<PlayerLeft>();
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->actor, 1);
    EXPECT_FALSE(left->inactive);
    ASSERT_TRUE(client->Last<MasterChanged>().has_value());
    EXPECT_EQ(client->Last<MasterChanged>()->master, 2);
    // Every view the master still owned passed to the new master; the one already given away stayed.
    std::set<std::int32_t> moved;
    for (const auto& change : client->All<OwnershipChanged>()) {
      EXPECT_EQ(change.sender, 0);
      EXPECT_EQ(change.owner, 2);
      moved.insert(change.view_id);
    }
    EXPECT_EQ(moved, (std::set<std::int32_t>{1001, 1003, 1004, 1005, 1006}));
  }
  // The objects stay, and the new master may destroy them.
  other_->Send(DestroyObject{1006});
  Step();
  EXPECT_EQ(third.All<ObjectDestroyed>().size(), 1u);
}

}  // namespace
}  // namespace rooms::testing
