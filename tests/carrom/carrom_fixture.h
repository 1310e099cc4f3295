#pragma once
// A device running the real "CarromOffline" scene at a phone's size on the manual clock, after the menu
// (which brings up the persistent sound player and match settings, as every run does). Players act only
// through pointer events: the slider is dragged, the striker pressed, pulled and released. A fixture may
// set up what lies where before a shot: take pucks off the board (crediting the side they belong to),
// lay a puck at a spot, drop one into a pocket while a shot is rolling.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/device_fleet.h"
#include "app/scripted_player.h"
#include "carrom/carrom_board_reader.h"
#include "carrom/hole_handler.h"
#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker.h"
#include "carrom/offline_striker_animator.h"
#include "carrom/puck_color.h"
#include "carrom/striker_mover.h"
#include "core/profile_keys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/carrom_offline_scene.h"
#include "support/game_device.h"

namespace carrom::testing {

inline constexpr double kFrame = 1.0 / 60.0;
using Color = PuckColor::Color;

class CarromDevice {
 public:
  explicit CarromDevice(int width = 450, int height = 800) : device(fleet.Add(Options(width, height))) {
    support::SetUpGame(device);
    core::profile::SetReturningPlayer(device.prefs(), "Ada");
    Load("menu");
  }

  static engine::DeviceOptions Options(int width, int height) {
    engine::DeviceOptions options;
    options.name = "carrom";
    options.screen.width = width;
    options.screen.height = height;
    options.logger = engine::Logger::Create("carrom", engine::LogLevel::warn);
    return options;
  }

  void Load(std::string_view scene) {
    device.LoadScene(scene);
    device.Tick(kFrame);
  }

  // The board afresh, its first striker on the baseline and the gate open.
  void LoadBoard() {
    Load(scenes::kCarromOfflineScene);
    EXPECT_TRUE(WaitForTurn()) << "the first striker arrives on its baseline";
    StartedSounds();
  }

  OfflineGameManager& c() {
    OfflineGameManager* controller = OfflineGameManager::Instance.GetFor(device);
    EXPECT_NE(controller, nullptr) << "the carrom scene publishes its controller";
    return *controller;
  }

  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += kFrame) {
      if (done()) return true;
      device.Tick(kFrame);
    }
    return done();
  }
  // Until the side to play may shoot (or the match is over).
  bool WaitForTurn(double maxSeconds = 20) {
    return AdvanceUntil([&] { return TurnReady(device) || c().isGameOver; }, maxSeconds);
  }

  engine::GameObject& PlayingStriker() {
    return c().IsPlayerOnePlaying() ? *c().playerStriker.get() : *c().opponentStriker.get();
  }
  engine::GameObject& PlayingSlider() {
    return c().IsPlayerOnePlaying() ? *c().strikerMoverDown.get() : *c().strikerMoverUp.get();
  }
  OfflineStriker& Shot() { return *PlayingStriker().GetComponent<OfflineStriker>(); }
  OfflineStrikerAnimator& StrikerAnimator() {
    return *PlayingStriker().GetComponent<OfflineStrikerAnimator>();
  }

  glm::vec2 Screen(const glm::vec3& world) {
    auto at = app::ScreenPointOf(device, world);
    EXPECT_TRUE(at.has_value());
    return at.value_or(glm::vec2(0.0f));
  }
  void Pointer(engine::PointerEvent::Kind kind, const glm::vec3& world) {
    device.input().InjectPointer({kind, Screen(world)});
    device.Tick(kFrame);
  }
  // Drags the playing side's slider to world x `x` (possibly past its ends).
  void Slide(float x) {
    const glm::vec3 handle = PlayingSlider().transform().position();
    app::Drag(fleet, 0, Screen(handle), Screen({x, handle.y, handle.z}), 10);
  }
  // Presses the playing striker and pulls by `pull` without letting go.
  void Pull(glm::vec2 pull) {
    const glm::vec3 at = PlayingStriker().transform().position();
    Pointer(engine::PointerEvent::Kind::kDown, at);
    for (int i = 1; i <= 8; ++i)
      Pointer(engine::PointerEvent::Kind::kMove, at + glm::vec3(pull * (static_cast<float>(i) / 8.0f), 0.0f));
  }
  void Release() {
    const glm::vec2 at = device.input().mousePosition();
    device.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
    device.Tick(kFrame);
  }
  // A whole shot: pull by `pull` from where the striker stands, and release.
  void Shoot(glm::vec2 pull) {
    Pull(pull);
    Release();
  }

  // The objects of the board's pucks of one colour, in creation order.
  std::vector<engine::GameObject*> PucksOf(Color colour) {
    std::vector<engine::GameObject*> found;
    for (const core::Puck& p : c().pucks) {
      if (PuckColor* pc = p.puckcolor.get(); pc && pc->suit == colour) found.push_back(&pc->gameObject());
    }
    return found;
  }
  int CountOnBoard(Color colour) { return static_cast<int>(PucksOf(colour).size()); }

  // Takes pucks off the board until `whites` and `blacks` remain (the queen too unless `queen`), crediting
  // each removed colour puck to the side it belongs to, as if it had been scored earlier.
  void KeepOnBoard(int whites, int blacks, bool queen = true) {
    OfflineGameManager& m = c();
    const auto remove = [&](Color colour, int keep) {
      std::vector<engine::GameObject*> objects = PucksOf(colour);
      for (std::size_t i = static_cast<std::size_t>(keep); i < objects.size(); ++i) {
        engine::GameObject* object = objects[i];
        auto found = std::find_if(m.pucks.begin(), m.pucks.end(), [object](const core::Puck& p) {
          return p.puckcolor.get() && &p.puckcolor->gameObject() == object;
        });
        m.pucks.erase(found);
        device.DestroyImmediate(*object);
        if (colour == Color::WHITE) m.player->score += 1;
        if (colour == Color::BLACK) m.opponentPlayer->score += 1;
      }
    };
    remove(Color::WHITE, whites);
    remove(Color::BLACK, blacks);
    if (!queen) remove(Color::RED, 0);
    m.leftScoreView->text = std::to_string(m.player->score);
    m.rightScoreView->text = std::to_string(m.opponentPlayer->score);
    device.Tick(kFrame);
  }

  // Lays `object` at rest at `at` (as a teleport seen by the next physics step).
  void Lay(engine::GameObject& object, glm::vec2 at) {
    engine::DeviceScope scope(device);
    object.transform().SetPosition({at.x, at.y, object.transform().position().z});
    if (auto* body = object.GetComponent<engine::Rigidbody2D>()) body->SetVelocity(glm::vec2(0.0f));
  }
  // The centre of a pocket (0 bottom left, 1 bottom right, 2 top left, 3 top right).
  glm::vec2 Pocket(int index) {
    std::vector<HoleHandler*> pockets = device.FindObjectsOfType<HoleHandler>();
    return glm::vec2(pockets.at(static_cast<std::size_t>(index))->center);
  }
  // Drops the first puck of `colour` that lies on the board into a pocket.
  void Drop(Color colour, int pocket = 0) {
    for (engine::GameObject* object : PucksOf(colour)) {
      auto* collider = object->GetComponent<engine::CircleCollider2D>();
      if (!collider || collider->isTrigger || !collider->enabled) continue;
      Lay(*object, Pocket(pocket));
      return;
    }
    ADD_FAILURE() << "no puck of that colour lies on the board";
  }

  // A gentle shot into the open board that touches nothing, with `drops` falling into pockets meanwhile;
  // then the board settles and the shot is judged.
  void ShotWith(const std::vector<Color>& drops) {
    // Aim from the striker into empty space along the baseline: the layout is round the centre.
    const float forward = c().IsPlayerOnePlaying() ? 1.0f : -1.0f;
    Slide(-1.3f);
    Shoot({0.45f, -forward * 0.3f});
    for (Color colour : drops) Drop(colour, 3);
    device.Tick(kFrame);
    EXPECT_TRUE(AdvanceUntil([&] { return !StrikerAnimator().isMoving; }, 15)) << "the shot comes to rest";
  }

  // A tap at the centre of the control at `path`, as a player presses it; false when it is not shown.
  bool Click(std::string_view path) {
    engine::GameObject* object = device.Find(path);
    auto* rect = object ? object->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return false;
    const glm::vec2 at = rect->screenRect().center();
    device.input().InjectPointer({engine::PointerEvent::Kind::kDown, at});
    device.Tick(kFrame);
    device.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
    device.Tick(kFrame);
    return true;
  }

  std::vector<std::string> StartedSounds() {
    return device.GetSubsystem<engine::Audio>()->TakeStartedSounds();
  }

  bool Active(std::string_view path) {
    engine::GameObject* object = device.FindIncludingInactive(path);
    return object && object->activeInHierarchy();
  }
  std::string TextOf(std::string_view path) {
    engine::GameObject* object = device.FindIncludingInactive(path);
    auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string("<no text at ") + std::string(path) + ">";
  }

  // One device on its own fleet, so the scripted sides' gestures run the same frames here as in the demo.
  app::DeviceFleet fleet;
  engine::Device& device;
};

// One device for a whole test program, as a phone plays match after match; every test loads the board
// afresh.
class CarromTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (!shared_) shared_ = std::make_unique<CarromDevice>();
  }
  static void TearDownTestSuite() { shared_.reset(); }

 protected:
  void SetUp() override { d().LoadBoard(); }
  static CarromDevice& d() { return *shared_; }

 private:
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<CarromDevice> shared_;
};

template <class T>
class CarromTestWithParam : public CarromTest, public ::testing::WithParamInterface<T> {};

}  // namespace carrom::testing
