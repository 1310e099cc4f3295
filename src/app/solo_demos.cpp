/*
 * Plays each single-player mode from the menu to its end by tapping controls and injecting pointer
 * events, while a DemoRecorder captures frames and results go to the output stream. Both runs
 * prepare the recorder, set up the profile before the menu scene loads, and wait for the mode's
 * controller to exist before they touch the board. The challenge run then repeats a cycle: wait
 * for the shot gate, turn the live scene into a planner view, plan, and carry out the plan as two
 * drags. The tutorial run needs no planner and makes one fixed pull on the disc. A step that
 * cannot go on ends the run early through the recorder's Fail.
 */
#include "app/solo_demos.h"

#include <functional>
#include <ostream>
#include <string>
#include <system_error>

#include "app/demo_recorder.h"
#include "app/scripted_player.h"
#include "carrom/carrom_planner.h"
#include "carrom/help_manager.h"
#include "carrom/hole_handler.h"
#include "carrom/master_strike_manager.h"
#include "carrom/master_strike_striker_animator.h"
#include "carrom/offline_striker.h"
#include "carrom/striker_mover.h"
#include "core/profile_keys.h"
#include "core/scene_names.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/master_strike_screen.h"
#include "scenes/menu_screen.h"
#include "scenes/soccer_help_scene.h"

namespace app {
namespace {

// Seconds of game time per tick, 60 to the second; the hand-driven gestures below advance the
// device by this much after each pointer step.
constexpr double kFrame = 1.0 / 60.0;
// The limit for waits whose length depends on play: the gate opening, a strike coming to rest, the
// lesson completing. Opening a scene gets a shorter limit of 5.
constexpr double kPatience = 30.0;

// What the carrom planner needs, read from the challenge board.
std::optional<carrom::CarromBoardView> ReadChallenge(engine::Device& device,
                                                     const carrom::MasterStrikeManager& c) {
  const engine::GameObject* striker = c.playerStriker.get();
  const carrom::StrikerMover* slider = c.downStrikerMover.get();
  // The slider's two ends give the range of x the planner may use, so a board without them is
  // reported as unreadable rather than planned with made-up limits.
  if (!striker || !slider || !slider->leftEnd.get() || !slider->rightEnd.get()) return std::nullopt;
  carrom::CarromBoardView board;
  for (const engine::Ref<engine::Rigidbody2D>& coin : c.pucks) {
    const engine::Rigidbody2D* body = coin.get();
    const auto* collider = body ? body->gameObject().GetComponent<engine::CircleCollider2D>() : nullptr;
    // Only coins with an enabled, solid collider count as pieces; one that is missing, switched
    // off or a trigger is left out of the plan.
    if (!collider || !collider->enabled || collider->isTrigger) continue;
    // Every coin is entered as white, and white is also set as the player's own colour below, so
    // the planner may aim at any of them.
    board.pieces.push_back({glm::vec2(body->transform().position()), carrom::PuckColor::Color::WHITE});
  }
  for (const carrom::HoleHandler* pocket : device.FindObjectsOfType<carrom::HoleHandler>())
    board.pockets.push_back(glm::vec2(pocket->center));
  const auto* animator = striker->GetComponent<carrom::MasterStrikeStrikerAnimator>();
  // The animator's baseline is preferred because it does not depend on where the striker happens
  // to stand; the striker's own height serves only when there is no animator.
  board.baselineY = animator ? animator->BaselinePoint().y : striker->transform().position().y;
  board.minX = slider->leftEnd->transform().position().x;
  board.maxX = slider->rightEnd->transform().position().x;
  if (const auto* shot = striker->GetComponent<carrom::OfflineStriker>())
    board.shootingPower = shot->shootingPowerX;
  // The pull limits come from the striker's own constants, so the planner works with the same
  // figures as the class that handles the shot.
  board.pullClamp = carrom::OfflineStriker::PULL_CLAMP;
  board.minimumPull = carrom::OfflineStriker::SHOW_THRESHOLD;
  if (const auto* body = striker->GetComponent<engine::Rigidbody2D>()) board.drag = body->drag;
  board.own = carrom::PuckColor::Color::WHITE;
  return board;
}

}  // namespace

int RunChallengeDemo(engine::Device& device, const std::filesystem::path& folder, std::ostream& out) {
  namespace paths = scenes::master_strike_screen;
  DemoRecorder demo(device, folder, out);
  if (!demo.Prepare()) return 1;
  // A returning player: the menu opens at once, with no welcome screen and no upgrade gift.
  core::profile::SetReturningPlayer(device.prefs(), "Player");
  device.LoadScene(core::scene::kMenu);
  demo.Advance(0.5);
  if (!demo.Tap(scenes::menu_screen::kChallenge)) return demo.Fail("the menu shows no challenge control");
  // Asked anew on each call, because the instance appears only once the challenge scene is up.
  const auto controller = [&] { return carrom::MasterStrikeManager::Instance.GetFor(device); };
  if (!demo.AdvanceUntil([&] { return controller() != nullptr; }, 5))
    return demo.Fail("the challenge did not open");
  demo.Advance(0.3);
  demo.Capture("00-help");
  if (!demo.Tap(paths::kPlay)) return demo.Fail("the challenge is not ready on this profile");
  demo.Advance(0.3);
  demo.Capture("01-play");

  // Bound only after the wait above has seen a controller, and then used for the rest of the run.
  carrom::MasterStrikeManager& c = *controller();
  int strike = 0;
  while (c.IsPlaying()) {
    ++strike;
    // Waiting for the round's end as well as the gate keeps a finished round from using up the
    // whole wait.
    if (!demo.AdvanceUntil([&] { return c.ShotGateOpen() || !c.IsPlaying(); }, kPatience)) break;
    const std::optional<carrom::CarromBoardView> board = ReadChallenge(device, c);
    if (!board) return demo.Fail("the board cannot be read");
    const carrom::CarromShot shot = carrom::PlanCarromShot(*board);
    // Slide, press, pull and release, as a person plays it.
    engine::GameObject* slider = c.strikerMoverDown.get();
    engine::GameObject* striker = c.playerStriker.get();
    // The slide keeps the handle's y and z and changes only x, to the planned striker position.
    const glm::vec3 handle = slider->transform().position();
    const auto frame = [&device] { device.Tick(kFrame); };
    Drag(device, ScreenPointOf(device, handle).value_or(glm::vec2(0.0f)),
         ScreenPointOf(device, {shot.strikerX, handle.y, handle.z}).value_or(glm::vec2(0.0f)), 12, frame);
    // A few frames pass between the two gestures, so the slide's release is behind the device
    // before the striker is pressed.
    demo.Advance(3 * kFrame);
    // Read after the slide, since the press must land where the striker stands now and not where
    // it stood before.
    const glm::vec3 at = striker->transform().position();
    // The planned pull is an offset in the board's plane, added to the striker's position with no
    // change in z; the release happens at the far end of it.
    Drag(device, ScreenPointOf(device, at).value_or(glm::vec2(0.0f)),
         ScreenPointOf(device, at + glm::vec3(shot.pull, 0.0f)).value_or(glm::vec2(0.0f)), 10, frame);
    const auto* animator = c.playerStriker->GetComponent<carrom::MasterStrikeStrikerAnimator>();
    if (!demo.AdvanceUntil([&] { return !animator->isMoving; }, kPatience))
      return demo.Fail("strike " + std::to_string(strike) + " never came to rest");
    demo.Advance(0.1);
    out << "strike " << strike << ": " << c.goaled << " of 3 coins pocketed, " << c.chance
        << " strikes left\n";
    // The number in front continues the sequence of frames: strike 1 is saved as 02-strike-1 and
    // strike 3 as 04-strike-3, between 01-play and 05-reward.
    demo.Capture("0" + std::to_string(strike + 1) + "-strike-" + std::to_string(strike));
    // Stops a round that goes on past its three strikes, which would otherwise also run into the
    // numbers of the later frames.
    if (strike > 3) return demo.Fail("more than three strikes");
  }
  out << "coins pocketed: " << c.goaled << "\n";
  // Both balances are taken before the collect tap, so the differences computed after it show what
  // collecting added.
  const int coinsBefore = core::profile::GetInt(device.prefs(), core::profile::COINS);
  const int gemsBefore = core::profile::GetInt(device.prefs(), core::profile::GEMS);
  if (demo.Shown(paths::kRewardPanel)) {
    out << "reward panel: " << demo.TextOf(paths::kRewardMessage) << "\n";
    demo.Capture("05-reward");
    demo.Tap(paths::kCollect);
  }
  const int coinsPaid = core::profile::GetInt(device.prefs(), core::profile::COINS) - coinsBefore;
  const int gemsPaid = core::profile::GetInt(device.prefs(), core::profile::GEMS) - gemsBefore;
  out << "reward paid: " << coinsPaid << " coins, " << gemsPaid << " gems\n";
  demo.Tap(paths::kReplay);
  demo.Advance(0.3);
  // The timer panel tells the two outcomes apart: when it is shown its text is printed, otherwise
  // the challenge is reported as open.
  out << "replay: "
      << (demo.Shown(paths::kTimerPanel) ? "next challenge in " + demo.TextOf(paths::kTimer) : "open")
      << "\n";
  demo.Capture("06-countdown");
  return 0;
}

int RunTutorialDemo(engine::Device& device, const std::filesystem::path& folder, std::ostream& out) {
  namespace paths = scenes::soccer_help;
  DemoRecorder demo(device, folder, out);
  if (!demo.Prepare()) return 1;
  // A returning player: the menu opens at once, with no welcome screen and no upgrade gift.
  core::profile::SetReturningPlayer(device.prefs(), "Player");
  device.LoadScene(core::scene::kMenu);
  demo.Advance(0.5);
  if (!demo.Tap(scenes::menu_screen::kStartTutorial)) return demo.Fail("the menu offers no tutorial");
  // Looked up on each call, as in the challenge run, since the tutorial's controller exists only
  // after its scene has opened.
  const auto controller = [&] { return carrom::HelpManager::instance.GetFor(device); };
  if (!demo.AdvanceUntil([&] { return controller() != nullptr; }, 5))
    return demo.Fail("the tutorial did not open");
  demo.Advance(0.3);
  demo.Capture("00-welcome");
  if (!demo.Tap(paths::kContinue)) return demo.Fail("no welcome control");
  demo.Advance(0.5);
  carrom::HelpManager& c = *controller();
  engine::Rigidbody* disc = c.discBody.get();
  if (!disc) return demo.Fail("no disc in front of the ball");
  demo.Capture("01-hint");
  out << "hint: " << demo.TextOf(paths::kHelpText) << "\n";

  // Press the disc and pull it straight back from the ball, showing the dotted line before letting go.
  engine::Camera* camera = engine::Camera::main(device);
  // The press position is kept for the whole gesture; each later point is measured from it, so the
  // pull does not shift if the disc moves.
  const glm::vec3 at = disc->transform().position();
  const auto screen = [&](glm::vec3 world) { return glm::vec2(camera->WorldToScreenPoint(world)); };
  using Kind = engine::PointerEvent::Kind;
  // Each pointer event is followed by its own tick, so press, moves and release reach the game in
  // separate frames.
  device.input().InjectPointer({Kind::kDown, screen(at)});
  device.Tick(kFrame);
  // Twelve equal steps back along z: step 3 is 0.25 behind the start and step 12 a full unit. The
  // points lie at height 0, whatever the disc's own height.
  for (int i = 1; i <= 12; ++i) {
    device.input().InjectPointer({Kind::kMove, screen({at.x, 0.0f, at.z - static_cast<float>(i) / 12.0f})});
    device.Tick(kFrame);
  }
  // Captured while the finger is still down, because the aiming line has to be in the picture.
  demo.Capture("02-aim");
  // Released exactly where the last move ended, so letting go does not alter the aim.
  device.input().InjectPointer({Kind::kUp, screen({at.x, 0.0f, at.z - 1.0f})});
  device.Tick(kFrame);
  if (!demo.AdvanceUntil([&] { return demo.Shown(paths::kCompletePanel); }, kPatience))
    return demo.Fail("the lesson was never completed");
  demo.Advance(0.5);
  demo.Capture("03-complete");
  // The ball's x and z are printed because the pull and the shot run in that plane, with y as
  // height.
  out << "lesson complete; ball at (" << c.soccerBall->transform().position().x << ", "
      << c.soccerBall->transform().position().z << ")\n";
  return 0;
}

}  // namespace app
