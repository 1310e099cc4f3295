// The match start's creations on two devices in one room of the in-memory room service: both register the
// same objects in the same order under unique names, each paints the striker designs from its own point
// of view, and the watching device reports the end of a shot to the shooting one.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/profile_keys.h"
#include "match/player_stop_detector.h"
#include "match/soccer_game_manager.h"
#include "match/trajectory_script.h"
#include "platform/audio.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"
#include "support/harness.h"

namespace match::testing {
namespace {

using core::PlayerType;

constexpr int kFirst = 0;   // the room's master, which creates everything
constexpr int kSecond = 1;  // the device that joined

class TwoDevices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    support::HarnessOptions options;
    options.setUpDevice = [](engine::Device& device, int) { support::SetUpGame(device); };
    harness_ = std::make_unique<support::Harness>(2, options);
  }
  static void TearDownTestSuite() { harness_.reset(); }

  static support::Harness& h() { return *harness_; }
  static SoccerGameManager& Controller(int device) {
    SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(h().device(device));
    EXPECT_NE(controller, nullptr);
    return *controller;
  }

  // Both devices play a match in a fresh room with these striker designs equipped: they load the pitch,
  // publish their design, meet, and the first player creates the objects; until the second player's
  // device has them all.
  static void StartMatch(const std::string& room, int firstDesign, int secondDesign) {
    const int designs[] = {firstDesign, secondDesign};
    for (int i : {kFirst, kSecond}) {
      if (h().client(i).inRoom()) h().client(i).LeaveRoom(/*becomeInactive=*/false);
    }
    h().Advance(0.2);
    for (int i : {kFirst, kSecond}) {
      core::profile::SetInt(h().device(i).prefs(), core::profile::STRIKER, designs[i]);
      h().client(i).SetLocalPlayerProperties(
          {{std::string(trajectoryScript::STRIKER_PROPERTY), std::int64_t{designs[i]}}});
      h().device(i).LoadScene(scenes::kSoccerGameplayScene);
    }
    h().Advance(0.1);
    // A room of two that keeps a player who lost the connection, as the match's rooms do.
    engine::net::RoomOptions options;
    options.maxPlayers = 2;
    options.playerTtlMs = 60000;
    ASSERT_TRUE(h().MeetInRoom(room, options));
    // What the match start sets before the creations arrive: each device's side.
    Controller(kFirst).playerType = PlayerType::FIRSTPLAYER;
    Controller(kSecond).playerType = PlayerType::SECONDPLAYER;
    {
      engine::DeviceScope scope(h().device(kFirst));
      Controller(kFirst).InstantiatePucks();
    }
    const std::size_t expected = Controller(kFirst).puckPositions.size() + 1;
    ASSERT_EQ(Controller(kFirst).pucks.size(), expected) << "the creator registers at once";
    ASSERT_TRUE(h().AdvanceUntil([&] { return Controller(kSecond).pucks.size() == expected; }));
    h().Advance(0.5);
  }

  // The design a disc shows on a device.
  static std::shared_ptr<engine::Texture> Shown(int device, std::size_t entry) {
    engine::Rigidbody* body = Controller(device).pucks.at(entry).body.get();
    auto* renderer = body->gameObject().GetComponent<engine::MeshRenderer>();
    return renderer->materials.at(1)->mainTexture;
  }

 private:
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<support::Harness> harness_;
};

TEST_F(TwoDevices, BothRegisterTheSameObjectsInCreationOrderUnderUniqueNames) {
  StartMatch("registry", 0, 0);
  for (int device : {kFirst, kSecond}) {
    SCOPED_TRACE(device == kFirst ? "first player's device" : "second player's device");
    const SoccerGameManager& controller = Controller(device);
    const std::vector<core::Puck>& pucks = controller.pucks;
    ASSERT_EQ(pucks.size(), controller.puckPositions.size() + 1);
    std::set<std::string> names;
    for (std::size_t i = 0; i < pucks.size(); ++i) {
      const core::Puck& puck = pucks[i];
      ASSERT_TRUE(puck.netView && puck.body);
      // Entry i is the same networked object on both devices.
      EXPECT_EQ(puck.netView->viewId(), Controller(kFirst).pucks[i].netView->viewId());
      EXPECT_EQ(puck.netView->creatorActorNr(), h().client(kFirst).localPlayer().actorNumber());
      const engine::GameObject& object = puck.body->gameObject();
      names.insert(object.name);
      const bool ball = i + 1 == pucks.size();
      EXPECT_EQ(puck.isSoccerBall, ball);
      if (ball) {
        EXPECT_EQ(controller.soccerBall.get(), &object);
        EXPECT_FALSE(puck.playerType.has_value());
        EXPECT_FALSE(puck.indicator);
        continue;
      }
      // The placement i's template, at its home position, with its side and its indicator.
      const engine::GameObject& home = *controller.puckPositions[i].coin;
      EXPECT_EQ(object.name.rfind(home.name + "(Clone)", 0), 0u) << object.name;
      EXPECT_NEAR(glm::length(object.transform().position() - home.transform().position()), 0.0f, 0.02f);
      EXPECT_EQ(puck.playerType, i < 5 ? PlayerType::FIRSTPLAYER : PlayerType::SECONDPLAYER);
      EXPECT_EQ(puck.indicator.get(), &object.transform().GetChild(0)->gameObject());
    }
    EXPECT_EQ(names.size(), pucks.size()) << "five discs from one template and five from another, all apart";
    ASSERT_TRUE(controller.trajectory);
  }
  EXPECT_EQ(Controller(kFirst).trajectory->name, "Trajectory Dots");
  EXPECT_EQ(Controller(kSecond).trajectory->name, "Trajectory Dots(Clone)");
  EXPECT_EQ(h().device(kSecond).Find("Trajectory Dots(Clone)"), Controller(kSecond).trajectory.get());
  ASSERT_TRUE(Controller(kFirst).strikerScript);
  EXPECT_EQ(&Controller(kFirst).strikerScript->gameObject(), Controller(kFirst).soccerBall.get());
}

TEST_F(TwoDevices, NamesStayUniqueAcrossMatchesOnADevice) {
  StartMatch("names-1", 0, 1);
  std::set<std::string> seen;
  for (const core::Puck& puck : Controller(kSecond).pucks) seen.insert(puck.body->gameObject().name);
  StartMatch("names-2", 0, 1);
  for (const core::Puck& puck : Controller(kSecond).pucks) {
    EXPECT_TRUE(seen.insert(puck.body->gameObject().name).second) << puck.body->gameObject().name;
  }
}

// The two devices' equipped designs, and what each shows for its own discs and for the other side's.
struct Designs {
  const char* name;
  int first, second;         // equipped
  int firstOwn, firstOther;  // shown on the first player's device
  int secondOwn, secondOther;
};

class StrikerDesigns : public TwoDevices, public ::testing::WithParamInterface<Designs> {};

// Pixel (x, y) of the turned texture is pixel (w - 1 - x, h - 1 - y) of the design.
void ExpectTurnedHalfway(const engine::Texture& shown, const engine::Texture& design) {
  ASSERT_EQ(shown.width(), design.width());
  ASSERT_EQ(shown.height(), design.height());
  int differs = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const engine::Color32 turned = design.GetPixel32(design.width() - 1 - x, design.height() - 1 - y);
      ASSERT_EQ(shown.GetPixel32(x, y), turned) << "pixel " << x << "," << y;
      differs += !(design.GetPixel32(x, y) == turned);
    }
  }
  EXPECT_GT(differs, 100) << "the design is not the same upside down, so the turn shows";
}

TEST_P(StrikerDesigns, EachDevicePaintsBothSidesFromItsOwnPointOfView) {
  const Designs& d = GetParam();
  StartMatch(std::string("designs-") + d.name, d.first, d.second);
  struct View {
    int device, own, other;
  };
  for (const View& view :
       {View{kFirst, d.firstOwn, d.firstOther}, View{kSecond, d.secondOwn, d.secondOther}}) {
    SCOPED_TRACE(view.device == kFirst ? "first player's device" : "second player's device");
    SoccerGameManager& controller = Controller(view.device);
    for (std::size_t i = 0; i + 1 < controller.pucks.size(); ++i) {
      const bool own = controller.pucks[i].playerType == controller.playerType;
      const auto& design =
          controller.strikerTextures.at(static_cast<std::size_t>(own ? view.own : view.other));
      const auto shown = Shown(view.device, i);
      ASSERT_TRUE(shown);
      if (view.device == kSecond) {
        EXPECT_EQ(shown, design) << "the second player's device shows the design as stored, disc " << i;
      } else {
        ExpectTurnedHalfway(*shown, *design);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pitch, StrikerDesigns,
                         ::testing::Values(Designs{"DifferentDesigns", 3, 5, 3, 5, 5, 3},
                                           Designs{"BothTheDefault", 0, 0, 0, 1, 0, 1},
                                           Designs{"BothTheSameOther", 4, 4, 4, 0, 4, 0},
                                           Designs{"DefaultAgainstTheRed", 0, 1, 0, 1, 1, 0},
                                           Designs{"AnIndexPastTheCatalogue", 42, 2, 0, 2, 2, 0}),
                         [](const ::testing::TestParamInfo<Designs>& designs) { return designs.param.name; });

// The watching device reports the end of the shot once every body has stopped there, but only while it
// is connected; the shooting device then settles, retrying each second while its own bodies still move.
TEST_F(TwoDevices, TheWatchingDeviceReportsTheEndOfTheShotWhenConnected) {
  StartMatch("watch", 0, 0);
  const std::size_t shot = 6;  // one of the second player's discs
  auto* watch = Controller(kSecond).pucks[shot].body->gameObject().GetComponent<PlayerStopDetector>();
  ASSERT_NE(watch, nullptr);

  // The watching device has lost its connection when the shot it watches comes to rest.
  h().client(kSecond).Disconnect();
  h().Advance(0.1);
  {
    engine::DeviceScope scope(h().device(kSecond));
    watch->PlayerIsMoving();
    Controller(kSecond).pucks[shot].body->AddForce({0, 0, -300});
  }
  h().Advance(4.0);
  {
    engine::DeviceScope scope(h().device(kSecond));
    ASSERT_TRUE(PlayerStopDetector::AllStoppedMoving());
  }
  EXPECT_TRUE(watch->isMoving) << "it keeps waiting while not connected";

  // Meanwhile the shooting device's copy of the shot is still on its way.
  {
    engine::DeviceScope scope(h().device(kFirst));
    Controller(kFirst).pucks[shot].body->AddForce({0, 0, -500});
  }
  ASSERT_TRUE(h().client(kSecond).ReconnectAndRejoin());
  ASSERT_TRUE(h().AdvanceUntil([&] { return !watch->isMoving; }, 5.0));
  EXPECT_TRUE(Controller(kSecond).IsInvoking("WaitingForOpponent")) << "it waits for the shooting device";
  ASSERT_TRUE(h().AdvanceUntil([&] { return Controller(kFirst).IsInvoking("RoundComplete"); }, 2.0))
      << "the shooting device heard that the shot ended there and waits for its own bodies";
  ASSERT_TRUE(h().AdvanceUntil([&] { return !Controller(kFirst).IsInvoking("RoundComplete"); }, 8.0))
      << "and settles once they have stopped";
  engine::DeviceScope scope(h().device(kFirst));
  EXPECT_TRUE(PlayerStopDetector::AllStoppedMoving());
}

}  // namespace
}  // namespace match::testing
