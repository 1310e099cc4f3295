// The tutorial's striker lesson on the real "carromhelp" scene, played through pointer events as a new
// player plays it: slide the striker along its baseline, then pull it down and let go.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "carrom/help_manager.h"
#include "carrom/help_striker.h"
#include "carrom/help_striker_mover.h"
#include "carrom_fixture.h"
#include "core/profile_keys.h"
#include "scenes/soccer_help_scene.h"

namespace carrom::testing {
namespace {

namespace paths = scenes::soccer_help;
namespace objects = scenes::carrom_help;
using Kind = engine::PointerEvent::Kind;

// Plays the lesson that teaches the slider first and the pull second, and checks that each step
// leads to the next. All tests share one device, but each begins with empty preferences and a
// freshly loaded scene. Using the slider sets isDragged and hides the slide hints, letting go of
// it brings up the pull hint, a long enough pull hides that one, and the shot completes the lesson
// when the striker stands still. Pull and HoldSlider leave the pointer down, so Release has to
// follow before another gesture starts.
class StrikerLessonTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!shared_) shared_ = std::make_unique<CarromDevice>();
  }
  static void TearDownTestSuite() { shared_.reset(); }

 protected:
  void SetUp() override {
    d().device.prefs().DeleteAll();
    // The scene is loaded directly and not through the menu, so no player name is needed; the wipe
    // comes first so that it opens on an empty profile.
    d().Load(scenes::kCarromHelpScene);
    d().device.Tick(kFrame);
    d().StartedSounds();
  }
  static CarromDevice& d() { return *shared_; }

  HelpManager& lesson() {
    HelpManager* controller = HelpManager::instance.GetFor(d().device);
    EXPECT_NE(controller, nullptr);
    return *controller;
  }
  engine::GameObject& Striker() { return *d().device.Find(objects::kStriker); }
  engine::GameObject& Slider() { return *d().device.Find(objects::kSlider); }
  glm::vec2 StrikerVelocity() { return Striker().GetComponent<engine::Rigidbody2D>()->velocity(); }
  bool DotsShown() { return Striker().GetComponent<HelpStriker>()->DotsShown(); }
  bool Shown(std::string_view path) { return d().Active(path); }

  // Presses the striker and pulls by `pull` without letting go.
  void Pull(glm::vec2 pull) {
    // Steps are measured from the striker's place at the press: a pull of -1 moves the pointer by
    // 0.125 a frame. With the pointer still down, a test can look at the aim or pull further
    // before the release.
    const glm::vec3 at = Striker().transform().position();
    d().Pointer(Kind::kDown, at);
    for (int i = 1; i <= 8; ++i)
      d().Pointer(Kind::kMove, at + glm::vec3(pull * (static_cast<float>(i) / 8.0f), 0.0f));
  }
  // Presses the slider and moves it by `dx` without letting go.
  void HoldSlider(float dx) {
    // dx is a distance from the handle's present place and not a target on the board, so the
    // result depends on where the slider was left.
    const glm::vec3 at = Slider().transform().position();
    d().Pointer(Kind::kDown, at);
    for (int i = 1; i <= 8; ++i)
      d().Pointer(Kind::kMove, at + glm::vec3(dx * static_cast<float>(i) / 8.0f, 0.0f, 0.0f));
  }

 private:
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<CarromDevice> shared_;
};

TEST_F(StrikerLessonTest, TheLessonOpensWithTheSlideHintsAndTheStrikerCannotBeAimedYet) {
  EXPECT_TRUE(Shown(paths::kHelpPanel));
  EXPECT_EQ(d().TextOf(paths::kHelpText), objects::kSlideHint);
  EXPECT_TRUE(Shown(objects::kDragBubble));
  EXPECT_TRUE(Shown(objects::kDragHelpRight));
  EXPECT_FALSE(Shown(objects::kDragHelpDown));
  EXPECT_FALSE(lesson().isDragged);

  // Before the slider was used a pull shows nothing and a release shoots nothing.
  const glm::vec3 before = Striker().transform().position();
  // Length is not what stops this pull: 0.9 is enough to show the dots in the last test. It is
  // refused because the slider has not been used, which isDragged records.
  Pull({0.0f, -1.0f});
  EXPECT_FALSE(DotsShown());
  d().Release();
  d().device.Advance(0.5);
  EXPECT_EQ(StrikerVelocity(), glm::vec2(0.0f));
  EXPECT_NEAR(Striker().transform().position().y, before.y, 1e-4f);
  EXPECT_FALSE(Shown(paths::kCompletePanel));
}

TEST_F(StrikerLessonTest, SlidingHidesTheSlideHintsAndLettingGoAsksForThePull) {
  HoldSlider(0.8f);
  EXPECT_TRUE(lesson().isDragged);
  EXPECT_FALSE(Shown(objects::kDragBubble));
  EXPECT_FALSE(Shown(objects::kDragHelpRight));
  EXPECT_FALSE(Shown(objects::kDragHelpDown)) << "the next hint waits for the release";
  // Equal x values alone would also hold if neither had moved; the check against 0.6 after a slide
  // of 0.8 shows that both did.
  EXPECT_NEAR(Striker().transform().position().x, Slider().transform().position().x, 1e-4f);
  EXPECT_GT(Striker().transform().position().x, 0.6f) << "the striker followed the slider";
  // Unlike the match's slider, the lesson's leaves the striker's touch area alone.
  EXPECT_TRUE(
      Striker().transform().GetChild(0)->gameObject().GetComponent<engine::CircleCollider2D>()->enabled);

  d().Release();
  EXPECT_EQ(d().TextOf(paths::kHelpText), "Now pull the striker down to aim and release");
  EXPECT_TRUE(Shown(paths::kHelpPanel));
  EXPECT_TRUE(Shown(objects::kDragHelpDown));
  // The hint rides on the striker where the player put it.
  const engine::GameObject* down = d().device.Find(objects::kDragHelpDown);
  EXPECT_NEAR(down->transform().position().x, Striker().transform().position().x, 1e-4f);

  // The slider stays where it was let go: the lesson's has no way home.
  const float x = Slider().transform().position().x;
  // A second and a half leaves time for a return movement to show, had one been started by the
  // release.
  d().device.Advance(1.5);
  EXPECT_NEAR(Slider().transform().position().x, x, 1e-4f);
}

TEST_F(StrikerLessonTest, APullPastTheShortestHidesThePullHintAndTheShotCompletesOnceTheStrikerStops) {
  HoldSlider(-0.5f);
  d().Release();
  ASSERT_TRUE(Shown(objects::kDragHelpDown));

  Pull({0.0f, -0.3f});
  EXPECT_FALSE(DotsShown());
  EXPECT_TRUE(Shown(objects::kDragHelpDown)) << "a pull too short to shoot keeps the hint";
  const glm::vec3 at = Striker().transform().position();
  // Continues the same drag, since Pull has not let go: the distance grows from 0.4 to 0.9 in
  // steps of 0.1 and passes the shortest pull on the way.
  for (int i = 1; i <= 6; ++i)
    d().Pointer(Kind::kMove, at + glm::vec3(0.0f, -0.3f - 0.1f * static_cast<float>(i), 0.0f));
  EXPECT_TRUE(DotsShown());
  EXPECT_FALSE(Shown(objects::kDragHelpDown));

  d().Release();
  EXPECT_GT(StrikerVelocity().y, 0.0f) << "shot up the board, away from the pull";
  EXPECT_TRUE(Striker().GetComponent<HelpStriker>()->isMoving);
  EXPECT_FALSE(Shown(paths::kCompletePanel)) << "not while it rolls";
  // Takes the sounds up to the shot out of the list, so the one checked after the wait must have
  // started later, with the completion.
  const std::vector<std::string> shot = d().StartedSounds();
  EXPECT_NE(std::find(shot.begin(), shot.end(), "kick"), shot.end()) << "the shot sound";

  ASSERT_TRUE(d().AdvanceUntil([&] { return Shown(paths::kCompletePanel); }, 20));
  // Exact zero is asked of the striker here; a low speed would not be enough for this lesson.
  EXPECT_EQ(StrikerVelocity(), glm::vec2(0.0f)) << "complete only once the striker stands still";
  EXPECT_FALSE(Striker().GetComponent<HelpStriker>()->isMoving);
  const std::vector<std::string> done = d().StartedSounds();
  EXPECT_NE(std::find(done.begin(), done.end(), "goaled"), done.end());
  EXPECT_TRUE(Shown(paths::kConfetti));
  // The wiped profile reads 1 here, and the completed shot must leave it so; only the tap below
  // turns it to 0.
  EXPECT_EQ(core::profile::GetInt(d().device.prefs(), core::profile::SHOW_HELP), 1)
      << "only the completion control ends the tutorial";

  // Leaving through this control does two things at once: it opens the online match and stores
  // that the tutorial is done.
  EXPECT_TRUE(d().Click(paths::kPlayOnline));
  d().device.Tick(kFrame);
  EXPECT_EQ(d().device.activeSceneName(), "soccergameplay");
  EXPECT_EQ(core::profile::GetInt(d().device.prefs(), core::profile::SHOW_HELP), 0);
}

}  // namespace
}  // namespace carrom::testing
