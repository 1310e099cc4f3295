// The tutorial on the real "soccerhelp" scene at a phone's size on the manual clock, reached from the real
// menu as a new player reaches it: controls are tapped, the disc pressed, pulled and released through
// pointer events; the completion control leads into the online match's searching screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "carrom/help_manager.h"
#include "carrom/trajectory_script_offline.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/match_screen.h"
#include "scenes/menu_screen.h"
#include "scenes/soccer_help_scene.h"
#include "support/game_device.h"

namespace carrom::testing {
namespace {

namespace paths = scenes::soccer_help;
namespace profile = core::profile;
using Kind = engine::PointerEvent::Kind;

// Every test runs on one shared engine device, stepped by hand at a sixtieth of a second per
// frame. Before each test the fixture wipes the stored profile, enters the tutorial through the
// menu and discards the sounds made so far, so a test starts from the welcome panel with an empty
// sound list. Tests then feed pointer events in screen coordinates, advance frames, and read the
// outcome from scene objects, stored preferences, started sounds and the HelpManager found for the
// device. A pull works only after the welcome control has been tapped, because that is what puts
// the disc in play.
constexpr double kFrame = 1.0 / 60.0;

class TutorialTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (shared_) return;
    shared_ = std::make_unique<engine::Device>(Options());
    support::SetUpGame(*shared_);
  }
  // Destroys the device when the suite ends instead of leaving it to static destruction at program
  // exit.
  static void TearDownTestSuite() { shared_.reset(); }

  static engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.name = "tutorial";
    options.screen.width = 450;
    options.screen.height = 800;
    options.logger = engine::Logger::Create("tutorial", engine::LogLevel::err);
    return options;
  }

 protected:
  // A new player (named, the tutorial not yet done) opens the tutorial from the menu.
  void SetUp() override {
    // The device outlives each test, so its preferences do too. The last test leaves SHOW_HELP at
    // 0, and without this wipe the menu would not offer the tutorial to a test that runs after it.
    device().prefs().DeleteAll();
    profile::SetReturningPlayer(device().prefs(), "Ada");
    Load("menu");
    ASSERT_TRUE(Shown(scenes::menu_screen::kTutorialPanel));
    Tap(scenes::menu_screen::kStartTutorial);
    device().Tick(kFrame);
    ASSERT_EQ(device().activeSceneName(), scenes::kSoccerHelpScene);
    // The returned list is dropped on purpose: taking the sounds empties it, so a click heard
    // later comes from the test's own taps and not from the menu.
    Sounds();
  }

  static engine::Device& device() { return *shared_; }
  HelpManager& c() {
    HelpManager* controller = HelpManager::instance.GetFor(device());
    EXPECT_NE(controller, nullptr);
    return *controller;
  }
  engine::GameObject& Disc() { return c().discBody->gameObject(); }

  void Load(std::string_view scene) {
    device().LoadScene(scene);
    device().Tick(kFrame);
    device().Tick(kFrame);
  }
  // The condition is tested before each frame, so one that already holds costs no time, and once
  // more after the last frame. The limit counts simulated seconds: 20 allows about 1200 frames.
  // Because the condition runs every frame, a caller can also use it to watch for something brief.
  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += kFrame) {
      if (done()) return true;
      device().Tick(kFrame);
    }
    return done();
  }
  void Tap(std::string_view path) { support::Tap(device(), path, 2); }
  // Searches inactive objects as well, since a hidden panel must still be found. Both a hidden
  // object and an absent one give false.
  bool Shown(std::string_view path) {
    engine::GameObject* object = device().FindIncludingInactive(path);
    return object && object->activeInHierarchy();
  }
  std::string TextOf(std::string_view path) {
    engine::GameObject* object = device().FindIncludingInactive(path);
    // An absent object gives a marker while one without text gives an empty string, so a failed
    // comparison tells the two apart.
    return object ? engine::ShownText(*object).value_or("") : "<missing>";
  }
  std::vector<std::string> Sounds() { return device().GetSubsystem<engine::Audio>()->TakeStartedSounds(); }
  static bool Has(const std::vector<std::string>& sounds, std::string_view name) {
    return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
  }

  glm::vec2 Screen(const glm::vec3& world) {
    return glm::vec2(engine::Camera::main(device())->WorldToScreenPoint(world));
  }
  // Presses the disc and pulls back along the pitch by `pull` (world units on the grass), then lets go.
  void PullAndRelease(glm::vec2 pull) {
    // Read once before the press, so every later point is an offset from the same start.
    const glm::vec3 at = Disc().transform().position();
    device().input().InjectPointer({Kind::kDown, Screen(at)});
    device().Tick(kFrame);
    for (int i = 1; i <= 10; ++i) {
      const float f = static_cast<float>(i) / 10.0f;
      // The second component of the pull runs along world z, and the points lie on the plane y =
      // 0. With the disc at z = -2 and a pull of -1, the ten moves go to -2.1, -2.2 and so on to
      // -3, one per frame.
      device().input().InjectPointer({Kind::kMove, Screen({at.x + pull.x * f, 0.0f, at.z + pull.y * f})});
      device().Tick(kFrame);
    }
    device().input().InjectPointer({Kind::kUp, Screen({at.x + pull.x, 0.0f, at.z + pull.y})});
    device().Tick(kFrame);
  }
  float Speed(const engine::Rigidbody& body) { return glm::length(body.velocity()); }

 private:
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<engine::Device> shared_;
};

TEST_F(TutorialTest, TheWelcomeControlPutsOneDiscInFrontOfTheBallWithTheHint) {
  EXPECT_TRUE(Shown(paths::kWelcomePanel));
  EXPECT_FALSE(Shown(paths::kHelpPanel));
  Tap(paths::kContinue);
  EXPECT_FALSE(Shown(paths::kWelcomePanel));
  EXPECT_TRUE(Shown(paths::kHelpPanel));
  EXPECT_EQ(TextOf(paths::kHelpText), "Pull the player coin down to aim and release");
  // Kept in a variable because a second call would return only sounds started since the first.
  const std::vector<std::string> sounds = Sounds();
  EXPECT_TRUE(Has(sounds, "click"));
  EXPECT_TRUE(Has(sounds, "whistle"));
  ASSERT_NE(c().discBody.get(), nullptr);
  const glm::vec3 disc = Disc().transform().position();
  EXPECT_NEAR(disc.x, 0.0f, 1e-3f);
  EXPECT_NEAR(disc.z, -2.0f, 1e-3f);
  const glm::vec3 ball = c().soccerBall->transform().position();
  EXPECT_GT(ball.z, disc.z) << "the ball lies ahead of the disc";
}

TEST_F(TutorialTest, AShortPullDoesNothing) {
  Tap(paths::kContinue);
  const glm::vec3 before = Disc().transform().position();
  // A pull of 0.3 is below the shortest that shoots; the tests with 0.9 and 1.0 lie above it.
  PullAndRelease({0.0f, -0.3f});
  device().Advance(1.0);
  EXPECT_FALSE(c().isMoving);
  const glm::vec3 after = Disc().transform().position();
  // Only x and z are compared, so a change in the disc's height does not count as a shot.
  EXPECT_NEAR(glm::length(glm::vec2(after.x - before.x, after.z - before.z)), 0.0f, 1e-3f) << "not shot";
  EXPECT_FALSE(Shown(paths::kCompletePanel));
}

TEST_F(TutorialTest, ARealShotCompletesTheLessonOnceDiscAndBallHaveSlowed) {
  Tap(paths::kContinue);
  PullAndRelease({0.0f, -1.0f});
  ASSERT_TRUE(c().isMoving) << "the release shot the disc";
  EXPECT_GT(Speed(*c().discBody), 1.0f);
  EXPECT_FALSE(Shown(paths::kCompletePanel));
  bool ballMoved = false;
  ASSERT_TRUE(AdvanceUntil(
      [&] {
        // Latched on every frame, because the ball may be at rest again by the time the panel
        // appears.
        ballMoved = ballMoved || Speed(*c().soccerBall) > 0.0f;
        return Shown(paths::kCompletePanel);
      },
      20));
  EXPECT_TRUE(ballMoved) << "the disc hit the ball";
  EXPECT_LE(Speed(*c().discBody), 1.0f);
  EXPECT_LE(Speed(*c().soccerBall), 1.0f);
  EXPECT_TRUE(Has(Sounds(), "goaled"));
  EXPECT_TRUE(Shown(paths::kConfetti));
  EXPECT_EQ(profile::GetInt(device().prefs(), profile::SHOW_HELP), 1)
      << "only the completion control ends it";
}

TEST_F(TutorialTest, TheHandShowsThePullWhenThePlayerWaitsAndGoesAsSoonAsTheyDrag) {
  Tap(paths::kContinue);
  engine::GameObject* gesture = device().FindIncludingInactive(paths::kHelpGesture);
  ASSERT_NE(gesture, nullptr);
  auto* animator = gesture->GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  const std::string hand = std::string(paths::kHelpGesture) + "/Hand";
  const auto& aim = *Disc().GetComponent<TrajectoryScriptOffline>();
  EXPECT_TRUE(aim.usingHelpGesture);
  // Stops half a second before the remaining wait runs out; the next advance of one second ends
  // half a second past it. The margins absorb frame rounding.
  device().Advance(aim.idleTimer - 0.5);
  EXPECT_FALSE(animator->GetBool(paths::kInactiveFlag));
  EXPECT_FALSE(Shown(hand));
  device().Advance(1.0);
  EXPECT_TRUE(animator->GetBool(paths::kInactiveFlag)) << "the player left the disc alone";
  EXPECT_TRUE(Shown(hand));

  // A press and a pull: the hand goes at once, and the wait starts again from the idle time.
  const glm::vec3 at = Disc().transform().position();
  device().input().InjectPointer({Kind::kDown, Screen(at)});
  device().Tick(kFrame);
  // A pull of 0.2 is too short to shoot, so the release below leaves the disc in place and the
  // idle wait can run again.
  device().input().InjectPointer({Kind::kMove, Screen({at.x, 0.0f, at.z - 0.2f})});
  device().Tick(kFrame);
  device().Tick(kFrame);
  EXPECT_FALSE(animator->GetBool(paths::kInactiveFlag));
  EXPECT_FALSE(Shown(hand));
  device().input().InjectPointer({Kind::kUp, Screen({at.x, 0.0f, at.z - 0.2f})});
  device().Tick(kFrame);
  // Measured from the full idle time, not from what remained of the first wait, which proves the
  // drag restarted it.
  device().Advance(aim.idleTime - 0.5);
  EXPECT_FALSE(animator->GetBool(paths::kInactiveFlag));
  device().Advance(1.0);
  EXPECT_TRUE(animator->GetBool(paths::kInactiveFlag));
}

TEST_F(TutorialTest, TheDiscsHandHintGoesWhileThePullCanShootAndComesBackWhenItCannot) {
  Tap(paths::kContinue);
  // The hint is reached by its position among the disc's children, so the name check below catches
  // a change in their order.
  engine::Transform* child = Disc().transform().GetChild(2);
  ASSERT_NE(child, nullptr);
  engine::GameObject& hand = child->gameObject();
  EXPECT_EQ(hand.name, paths::kHandHint);
  EXPECT_TRUE(hand.activeInHierarchy());

  const glm::vec3 at = Disc().transform().position();
  // Distances are measured from the disc's starting point, not from the previous move: 0.9
  // followed by 0.2 brings the pointer back towards the disc.
  const auto pullTo = [&](float back) {
    device().input().InjectPointer({Kind::kMove, Screen({at.x, 0.0f, at.z - back})});
    device().Tick(kFrame);
  };
  device().input().InjectPointer({Kind::kDown, Screen(at)});
  device().Tick(kFrame);
  pullTo(0.3f);
  EXPECT_TRUE(hand.activeInHierarchy()) << "too short to shoot";
  EXPECT_FALSE(Shown(paths::kDots));
  pullTo(0.9f);
  EXPECT_FALSE(hand.activeInHierarchy());
  EXPECT_TRUE(Shown(paths::kDots));
  pullTo(0.2f);
  EXPECT_TRUE(hand.activeInHierarchy()) << "back inside the shortest pull";
  EXPECT_FALSE(Shown(paths::kDots));
  // Pulls out past the shortest distance again, so that the release at the same point shoots.
  pullTo(1.0f);
  device().input().InjectPointer({Kind::kUp, Screen({at.x, 0.0f, at.z - 1.0f})});
  device().Tick(kFrame);
  ASSERT_TRUE(c().isMoving);
  EXPECT_FALSE(hand.activeInHierarchy()) << "gone once the disc is shot";
}

TEST_F(TutorialTest, TheCompletionControlOpensTheFirstOnlineMatchAndTheMenuForgetsTheTutorial) {
  Tap(paths::kContinue);
  PullAndRelease({0.0f, -1.0f});
  ASSERT_TRUE(AdvanceUntil([&] { return Shown(paths::kCompletePanel); }, 20));
  Tap(paths::kPlayOnline);
  device().Tick(kFrame);
  EXPECT_EQ(device().activeSceneName(), "soccergameplay");
  EXPECT_EQ(profile::GetInt(device().prefs(), profile::SHOW_HELP), 0);
  {
    // getInstance takes no device argument, so the scope selects the device whose settings are
    // read; the block ends it before frames advance again.
    engine::DeviceScope scope(device());
    const core::LevelManager* settings = core::LevelManager::getInstance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->gameMode, core::LevelManager::GameMode::MULTIPLAYER);
    EXPECT_EQ(settings->gameBet, core::LevelManager::BET_250);
  }
  device().Advance(0.5);
  EXPECT_TRUE(Shown(scenes::match_screen::kSearchingPanel));

  // The stored SHOW_HELP value of 0 is the only thing carried over here that makes the menu open
  // on its main panel.
  Load("menu");
  EXPECT_TRUE(Shown(scenes::menu_screen::kMainPanel));
  EXPECT_FALSE(Shown(scenes::menu_screen::kTutorialPanel));
}

}  // namespace
}  // namespace carrom::testing
