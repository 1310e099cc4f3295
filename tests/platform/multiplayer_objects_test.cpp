// Networked objects: creation from templates on every device with the same view ids, the creation
// hook, cached creations for players who join or rejoin later, ownership transfer and position
// streaming.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>
#include <vector>

#include "platform/multiplayer.h"
#include "support/harness.h"
#include "support/network_recorder.h"

namespace {

using engine::GameObject;
using engine::net::NetworkInstantiateCallback;
using engine::net::NetworkInstantiateInfo;
using engine::net::NetworkView;
using engine::net::RoomOptions;
using engine::net::TransformStreamer;
using support::Harness;

// What a component of a created object sees of its network identity, and when.
struct CreationProbe : engine::Component, NetworkInstantiateCallback {
  int awakeViewId = -1;
  bool awakeIsMine = false;
  int hooks = 0;
  bool hookBeforeStart = false;
  bool started = false;
  NetworkInstantiateInfo info;

  void Awake() override {
    const NetworkView* view = gameObject().GetComponent<NetworkView>();
    awakeViewId = view ? view->viewId() : 0;
    awakeIsMine = view && view->isMine();
  }
  void Start() override { started = true; }
  void OnNetworkInstantiate(const NetworkInstantiateInfo& i) override {
    ++hooks;
    hookBeforeStart = !started;
    info = i;
  }
};

void RegisterTemplates(engine::Device& device, int /*index*/) {
  // A holder with three streamed dots, like the aiming line.
  device.catalog().RegisterTemplate("Holder", [](GameObject& root) {
    root.AddComponent<NetworkView>();
    root.AddComponent<CreationProbe>();
    for (int i = 0; i < 3; ++i) {
      GameObject& dot = root.device().CreateGameObject("Dot" + std::to_string(i), &root.transform());
      dot.AddComponent<NetworkView>();
      dot.AddComponent<TransformStreamer>();
      dot.AddComponent<CreationProbe>();
    }
  });
  device.catalog().RegisterTemplate("Disc", [](GameObject& root) {
    root.AddComponent<NetworkView>();
    root.AddComponent<CreationProbe>();
  });
  // The aiming line at its longest: forty dots.
  device.catalog().RegisterTemplate("LongLine", [](GameObject& root) {
    root.AddComponent<NetworkView>();
    for (int i = 0; i < 40; ++i) {
      GameObject& dot = root.device().CreateGameObject("Dot" + std::to_string(i), &root.transform());
      dot.AddComponent<NetworkView>();
      dot.AddComponent<TransformStreamer>();
    }
  });
  // Longer than one stream message may hold, three of them together.
  device.catalog().RegisterTemplate("FiftyDots", [](GameObject& root) {
    root.AddComponent<NetworkView>();
    for (int i = 0; i < 50; ++i) {
      GameObject& dot = root.device().CreateGameObject("Dot" + std::to_string(i), &root.transform());
      dot.AddComponent<NetworkView>();
      dot.AddComponent<TransformStreamer>();
    }
  });
  device.catalog().RegisterTemplate("Plain", [](GameObject& root) { root.AddComponent<CreationProbe>(); });
}

support::HarnessOptions WithTemplates() {
  support::HarnessOptions options;
  options.setUpDevice = RegisterTemplates;
  return options;
}

RoomOptions Room(int players, std::int64_t playerTtlMs = 0) {
  RoomOptions options;
  options.maxPlayers = players;
  options.playerTtlMs = playerTtlMs;
  return options;
}

std::vector<int> ViewIds(GameObject& root) {
  std::vector<int> ids;
  for (NetworkView* view : root.GetComponentsInChildren<NetworkView>(true)) ids.push_back(view->viewId());
  return ids;
}

std::vector<GameObject*> Named(engine::Device& device, std::string_view name) {
  std::vector<GameObject*> out;
  for (GameObject* object : device.AllObjects()) {
    if (object->name == name) out.push_back(object);
  }
  return out;
}

TEST(MultiplayerObjects, ACreationExistsOnEveryDeviceWithTheSameViewIdsAndItsHookRunsOnEach) {
  Harness harness(2, WithTemplates());
  ASSERT_TRUE(harness.MeetInRoom("objects", Room(2)));
  const glm::vec3 position(1.0f, 0.0f, 2.0f);
  const glm::quat rotation = glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0));

  GameObject* mine = harness.client(0).Instantiate("Holder", position, rotation);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->name, "Holder(Clone)");
  // The root's view first, then the children's, depth first: the order every device numbers them in.
  EXPECT_EQ(ViewIds(*mine), (std::vector<int>{10001, 10002, 10003, 10004}));
  const CreationProbe& probe = *mine->GetComponent<CreationProbe>();
  EXPECT_EQ(probe.awakeViewId, 10001) << "Awake already sees the view id";
  EXPECT_TRUE(probe.awakeIsMine);
  EXPECT_EQ(probe.hooks, 1) << "the creator's copy gets the hook too, inside Instantiate";
  EXPECT_TRUE(probe.hookBeforeStart);
  EXPECT_EQ(probe.info.creator.actorNumber(), 1);
  EXPECT_EQ(probe.info.templateName, "Holder");

  harness.Advance(0.2);
  const std::vector<GameObject*> copies = Named(harness.device(1), "Holder(Clone)");
  ASSERT_EQ(copies.size(), 1u);
  GameObject& copy = *copies[0];
  EXPECT_EQ(ViewIds(copy), ViewIds(*mine));
  EXPECT_EQ(copy.transform().position(), position);
  EXPECT_EQ(copy.transform().rotation(), mine->transform().rotation());
  for (CreationProbe* p : copy.GetComponentsInChildren<CreationProbe>()) {
    EXPECT_EQ(p->hooks, 1) << "every component of the object, children included";
    EXPECT_FALSE(p->awakeIsMine);
    EXPECT_EQ(p->info.creator.actorNumber(), 1);
  }
  EXPECT_EQ(copy.GetComponent<CreationProbe>()->awakeViewId, 10001);
  EXPECT_EQ(copy.GetComponent<NetworkView>()->creatorActorNr(), 1);
  EXPECT_EQ(copy.GetComponent<NetworkView>()->owner(), harness.client(1).masterClient());

  // The other player's creations take ids from its own block.
  GameObject* theirs = harness.client(1).Instantiate("Disc", glm::vec3(0), glm::quat(1, 0, 0, 0));
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(ViewIds(*theirs), std::vector<int>{20001});
  harness.Advance(0.2);
  ASSERT_EQ(Named(harness.device(0), "Disc(Clone)").size(), 1u);
  EXPECT_FALSE(Named(harness.device(0), "Disc(Clone)")[0]->GetComponent<NetworkView>()->isMine());

  // What cannot be created over the network is refused, here and everywhere.
  EXPECT_EQ(harness.client(0).Instantiate("Missing", glm::vec3(0)), nullptr);
  EXPECT_EQ(harness.client(0).Instantiate("Plain", glm::vec3(0)), nullptr) << "a template without a view";
  EXPECT_TRUE(Named(harness.device(0), "Plain(Clone)").empty());
  harness.Advance(0.2);
  EXPECT_TRUE(Named(harness.device(1), "Plain(Clone)").empty());
}

TEST(MultiplayerObjects, OwnershipMovesAndTheOwnersPositionsStreamToTheOthers) {
  Harness harness(3, WithTemplates());
  ASSERT_TRUE(harness.MeetInRoom("stream", Room(3), 2));
  GameObject* holder = harness.client(0).Instantiate("Holder", glm::vec3(0), glm::quat(1, 0, 0, 0));
  ASSERT_NE(holder, nullptr);
  harness.Advance(0.2);
  GameObject& copy = *Named(harness.device(1), "Holder(Clone)").at(0);
  auto dot = [](GameObject& root, int i) -> GameObject& {
    return root.transform().GetChild(static_cast<std::size_t>(i))->gameObject();
  };

  // The master hands the dots to the second player, as at every change of turn.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(dot(*holder, i).GetComponent<NetworkView>()->TransferOwnership(2));
  EXPECT_FALSE(dot(*holder, 0).GetComponent<NetworkView>()->isMine()) << "the sender knows at once";
  EXPECT_FALSE(dot(copy, 0).GetComponent<NetworkView>()->isMine());
  harness.Advance(0.2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(dot(copy, i).GetComponent<NetworkView>()->isMine());
    EXPECT_EQ(dot(copy, i).GetComponent<NetworkView>()->ownerActorNr(), 2);
    EXPECT_EQ(dot(*holder, i).GetComponent<NetworkView>()->ownerActorNr(), 2);
  }
  EXPECT_TRUE(holder->GetComponent<NetworkView>()->isMine()) << "the holder itself did not move";
  // Only the owner or the master may give a view away.
  EXPECT_FALSE(copy.GetComponent<NetworkView>()->TransferOwnership(2));

  // The owner aims: its dots move every frame for a second.
  const auto before = harness.hub().service().stats().stream_updates_relayed;
  const glm::vec3 target(3.0f, 0.05f, 4.0f);
  for (int frame = 1; frame <= 60; ++frame) {
    dot(copy, 0).transform().SetPosition(target * (static_cast<float>(frame) / 60.0f));
    harness.Advance(1.0 / 60.0);
  }
  const auto sent = harness.hub().service().stats().stream_updates_relayed - before;
  EXPECT_GE(sent, 18u) << "about 20 a second";
  EXPECT_LE(sent, 22u) << "not one per frame";
  harness.Advance(0.5);
  EXPECT_LT(glm::distance(dot(*holder, 0).transform().position(), target), 1e-3f);

  // A device that does not own a dot moves only its own copy.
  dot(*holder, 1).transform().SetPosition(glm::vec3(-2, 0, -2));
  harness.Advance(0.5);
  EXPECT_EQ(dot(copy, 1).transform().position(), glm::vec3(0));

  // A device that joins later sees the current owners, not the creator.
  ASSERT_TRUE(harness.client(2).JoinRoom("stream"));
  ASSERT_TRUE(harness.AdvanceUntil([&] { return Named(harness.device(2), "Holder(Clone)").size() == 1; }));
  GameObject& late = *Named(harness.device(2), "Holder(Clone)")[0];
  EXPECT_EQ(dot(late, 0).GetComponent<NetworkView>()->ownerActorNr(), 2);
  EXPECT_EQ(late.GetComponent<NetworkView>()->ownerActorNr(), 1);

  // The master takes a dot back; now its moves stream and the old owner's do not.
  ASSERT_TRUE(dot(*holder, 2).GetComponent<NetworkView>()->TransferOwnership(1));
  harness.Advance(0.2);
  dot(*holder, 2).transform().SetPosition(glm::vec3(1, 0, 1));
  dot(copy, 0).transform().SetPosition(glm::vec3(0, 0, 0));
  harness.Advance(0.5);
  EXPECT_LT(glm::distance(dot(copy, 2).transform().position(), glm::vec3(1, 0, 1)), 1e-3f);
  EXPECT_LT(glm::distance(dot(late, 2).transform().position(), glm::vec3(1, 0, 1)), 1e-3f);
}

TEST(MultiplayerObjects, ManyStreamedObjectsShareTheStreamBudgetAndAllArrive) {
  Harness harness(2, WithTemplates());
  ASSERT_TRUE(harness.MeetInRoom("budget", Room(2)));
  GameObject* line = harness.client(0).Instantiate("LongLine", glm::vec3(0));
  ASSERT_NE(line, nullptr);
  harness.Advance(0.2);
  GameObject& copy = *Named(harness.device(1), "LongLine(Clone)").at(0);

  // Forty dots moving every frame would be 800 updates a second at 20 Hz each, far past what the
  // service lets one peer send; the device must keep its connection and every dot must still land.
  auto place = [](int dot, float t) { return glm::vec3(0.1f * static_cast<float>(dot), 0.05f, 5.0f * t); };
  for (int frame = 1; frame <= 180; ++frame) {
    for (int i = 0; i < 40; ++i) {
      line->transform()
          .GetChild(static_cast<std::size_t>(i))
          ->gameObject()
          .transform()
          .SetPosition(place(i, static_cast<float>(frame) / 180.0f));
    }
    harness.Advance(1.0 / 60.0);
  }
  harness.Advance(2.0);
  EXPECT_TRUE(harness.client(0).inRoom());
  EXPECT_EQ(harness.hub().service().stats().peers_closed, 0u);
  for (int i = 0; i < 40; ++i) {
    const glm::vec3 at =
        copy.transform().GetChild(static_cast<std::size_t>(i))->gameObject().transform().position();
    EXPECT_LT(glm::distance(at, place(i, 1.0f)), 1e-3f) << "dot " << i;
  }
}

std::vector<GameObject*> Children(GameObject& root) {
  std::vector<GameObject*> out;
  for (engine::Transform* child : root.transform().children()) out.push_back(&child->gameObject());
  return out;
}

TEST(MultiplayerObjects, FortyDotsStreamAtTheirOwnRateInOneMessageAFrame) {
  Harness harness(2, WithTemplates());
  ASSERT_TRUE(harness.MeetInRoom("aim", Room(2)));
  GameObject* line = harness.client(0).Instantiate("LongLine", glm::vec3(0));
  ASSERT_NE(line, nullptr);
  harness.Advance(0.2);
  const std::vector<GameObject*> dots = Children(*line);
  const std::vector<GameObject*> copies = Children(*Named(harness.device(1), "LongLine(Clone)").at(0));
  ASSERT_EQ(dots.size(), 40u);
  ASSERT_EQ(copies.size(), 40u);
  for (GameObject* dot : dots) dot->GetComponent<TransformStreamer>()->sendRate = 10.0f;
  // The copies take every pose the moment it arrives, so each arrival shows as a move.
  for (GameObject* copy : copies) copy->GetComponent<TransformStreamer>()->snapDistance = 0.0f;

  const auto before = harness.hub().service().stats();
  std::vector<glm::vec3> seen(40);
  std::vector<int> arrivals(40, 0);
  constexpr int kFrames = 180;  // three seconds
  for (int frame = 1; frame <= kFrames; ++frame) {
    for (std::size_t i = 0; i < 40; ++i) {
      dots[i]->transform().SetPosition(glm::vec3(0.1f * static_cast<float>(i), 0.05f, 0.01f * frame));
    }
    harness.Advance(1.0 / 60.0);
    for (std::size_t i = 0; i < 40; ++i) {
      const glm::vec3 at = copies[i]->transform().position();
      if (at != seen[i]) ++arrivals[i];
      seen[i] = at;
    }
  }
  const auto after = harness.hub().service().stats();
  // 30 sends each at 10 Hz; one message a dot would have left each about 1.5 a second (the stream
  // budget of 60 messages a second over 40 dots).
  for (std::size_t i = 0; i < 40; ++i) EXPECT_GE(arrivals[i], 27) << "dot " << i;
  EXPECT_GE(after.stream_updates_relayed - before.stream_updates_relayed, 40u * 27u);
  EXPECT_LE(after.stream_batches_relayed - before.stream_batches_relayed, 31u) << "one message per send";
  EXPECT_EQ(after.peers_closed, 0u);
  EXPECT_TRUE(harness.client(0).inRoom());
  EXPECT_TRUE(harness.client(1).inRoom());
}

TEST(MultiplayerObjects, MorePosesThanOneMessageHoldsAreSplitAndAllArrive) {
  Harness harness(2, WithTemplates());
  ASSERT_TRUE(harness.MeetInRoom("split", Room(2)));
  std::vector<GameObject*> dots;
  for (int k = 0; k < 3; ++k) {
    GameObject* line = harness.client(0).Instantiate("FiftyDots", glm::vec3(0));
    ASSERT_NE(line, nullptr);
    for (GameObject* dot : Children(*line)) dots.push_back(dot);
  }
  harness.Advance(0.2);
  std::vector<GameObject*> copies;
  for (GameObject* line : Named(harness.device(1), "FiftyDots(Clone)")) {
    for (GameObject* dot : Children(*line)) copies.push_back(dot);
  }
  ASSERT_EQ(dots.size(), 150u);
  ASSERT_EQ(copies.size(), 150u);

  const auto before = harness.hub().service().stats();
  const auto place = [](std::size_t i) { return glm::vec3(0.02f * static_cast<float>(i), 0.05f, 1.0f); };
  // Sent at the end of one frame, relayed at the start of the next.
  for (std::size_t i = 0; i < dots.size(); ++i) dots[i]->transform().SetPosition(place(i));
  harness.Advance(2.0 / 60.0);
  const auto after = harness.hub().service().stats();
  EXPECT_EQ(after.stream_updates_relayed - before.stream_updates_relayed, 150u);
  EXPECT_EQ(after.stream_batches_relayed - before.stream_batches_relayed, 2u) << "128 poses and 22";
  harness.Advance(1.0);
  // Views are matched by id on the other device, not by order of creation.
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const int id = dots[i]->GetComponent<NetworkView>()->viewId();
    const auto copy = std::find_if(copies.begin(), copies.end(), [id](GameObject* c) {
      return c->GetComponent<NetworkView>()->viewId() == id;
    });
    ASSERT_NE(copy, copies.end());
    EXPECT_LT(glm::distance((*copy)->transform().position(), place(i)), 1e-3f) << "dot " << i;
  }
  EXPECT_EQ(after.peers_closed, 0u);
}

TEST(MultiplayerObjects, APoseThatIsNotFiniteIsLeftOutAndTheOthersStillGo) {
  Harness harness(2, WithTemplates());
  ASSERT_TRUE(harness.MeetInRoom("nan", Room(2)));
  GameObject* line = harness.client(0).Instantiate("LongLine", glm::vec3(0));
  ASSERT_NE(line, nullptr);
  harness.Advance(0.2);
  const std::vector<GameObject*> dots = Children(*line);
  const std::vector<GameObject*> copies = Children(*Named(harness.device(1), "LongLine(Clone)").at(0));

  // A body blown up by the physics: one dot's position is not a number.
  dots[0]->transform().SetPosition(glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
  for (std::size_t i = 1; i < dots.size(); ++i) dots[i]->transform().SetPosition(glm::vec3(1, 0, i));
  harness.Advance(1.0);
  EXPECT_TRUE(harness.Logged(0, "not finite"));
  EXPECT_EQ(copies[0]->transform().position(), glm::vec3(0));
  for (std::size_t i = 1; i < copies.size(); ++i) {
    EXPECT_LT(glm::distance(copies[i]->transform().position(), glm::vec3(1, 0, i)), 1e-3f) << "dot " << i;
  }
  EXPECT_EQ(harness.hub().service().stats().peers_closed, 0u);
}

TEST(MultiplayerObjects, CachedCreationsReachLateJoinersAndRejoinersExactlyOnce) {
  Harness harness(2, WithTemplates());
  support::NetworkRecorder& master =
      harness.device(0).CreateGameObject("R").AddComponent<support::NetworkRecorder>();
  ASSERT_TRUE(harness.MeetInRoom("cache", Room(2, 60000), 1));
  GameObject* a = harness.client(0).Instantiate("Disc", glm::vec3(1, 0, 0));
  GameObject* b = harness.client(0).Instantiate("Holder", glm::vec3(2, 0, 0));
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(b->transform().GetChild(0)->gameObject().GetComponent<NetworkView>()->TransferOwnership(1));

  // The second player arrives after the creations and still gets them, in creation order.
  ASSERT_TRUE(harness.MeetInRoom("cache", Room(2, 60000)));
  harness.Advance(0.1);
  ASSERT_EQ(Named(harness.device(1), "Disc(Clone)").size(), 1u);
  ASSERT_EQ(Named(harness.device(1), "Holder(Clone)").size(), 1u);
  engine::Ref<GameObject> keptHolder = Named(harness.device(1), "Holder(Clone)")[0];
  EXPECT_EQ(keptHolder->GetComponent<CreationProbe>()->hooks, 1);
  EXPECT_EQ(keptHolder->GetComponent<CreationProbe>()->info.creator.actorNumber(), 1);

  // It drops out; while it is away one object goes and another comes.
  harness.client(1).Disconnect();
  ASSERT_TRUE(harness.AdvanceUntil([&] { return master.Saw("PlayerLeft 2"); }));
  EXPECT_TRUE(master.Find("PlayerLeft 2")->player.isInactive());
  ASSERT_TRUE(harness.client(0).Destroy(*a));
  ASSERT_NE(harness.client(0).Instantiate("Disc", glm::vec3(3, 0, 0)), nullptr);
  harness.Advance(0.1);

  ASSERT_TRUE(harness.client(1).ReconnectAndRejoin());
  ASSERT_TRUE(harness.AdvanceUntil([&] { return harness.client(1).inRoom(); }));
  harness.Advance(0.1);
  EXPECT_EQ(harness.client(1).localPlayer().actorNumber(), 2) << "the same actor";
  EXPECT_TRUE(master.Saw("PlayerRejoined 2"));
  EXPECT_EQ(master.Count("PlayerEntered 2"), 1) << "a rejoin is not a new player";
  // The holder it kept is the same object, not a second copy; the destroyed disc is gone; the new
  // one is there.
  ASSERT_EQ(Named(harness.device(1), "Holder(Clone)").size(), 1u);
  EXPECT_EQ(Named(harness.device(1), "Holder(Clone)")[0], keptHolder.get());
  EXPECT_EQ(keptHolder->GetComponent<CreationProbe>()->hooks, 1);
  const std::vector<GameObject*> discs = Named(harness.device(1), "Disc(Clone)");
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0]->transform().position(), glm::vec3(3, 0, 0));
  EXPECT_EQ(discs[0]->GetComponent<CreationProbe>()->hooks, 1);
}

TEST(MultiplayerObjects, OnlyTheOwnerOrTheMasterDestroysAnObject) {
  Harness harness(2, WithTemplates());
  ASSERT_TRUE(harness.MeetInRoom("destroy", Room(2)));
  GameObject* disc = harness.client(0).Instantiate("Disc", glm::vec3(0));
  ASSERT_NE(disc, nullptr);
  harness.Advance(0.2);
  GameObject* copy = Named(harness.device(1), "Disc(Clone)").at(0);
  EXPECT_FALSE(harness.client(1).Destroy(*copy));
  harness.Advance(0.2);
  EXPECT_EQ(Named(harness.device(0), "Disc(Clone)").size(), 1u);
  EXPECT_TRUE(harness.client(0).Destroy(*disc));
  harness.Advance(0.2);
  EXPECT_TRUE(Named(harness.device(0), "Disc(Clone)").empty());
  EXPECT_TRUE(Named(harness.device(1), "Disc(Clone)").empty());
}

TEST(MultiplayerObjects, OfflineCreationIsLocal) {
  Harness harness(1, WithTemplates());
  ASSERT_TRUE(harness.client(0).SetOfflineMode(true));
  ASSERT_TRUE(harness.client(0).CreateRoom(""));
  GameObject* holder = harness.client(0).Instantiate("Holder", glm::vec3(0));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(ViewIds(*holder), (std::vector<int>{10001, 10002, 10003, 10004}));
  EXPECT_TRUE(holder->GetComponent<NetworkView>()->isMine());
  EXPECT_EQ(holder->GetComponent<CreationProbe>()->hooks, 1);
  EXPECT_TRUE(
      holder->transform().GetChild(0)->gameObject().GetComponent<NetworkView>()->TransferOwnership(1));
}

}  // namespace
