#pragma once
// The tutorial's controller ("soccerhelp"): a new player's first shot, offline, with one disc in front of
// the ball. The welcome panel's control creates the disc and shows the hint; once a shot has been
// released and the disc and the ball have slowed to a walking pace the lesson is complete, and the
// completion panel's control ends the tutorial and opens the player's first online match.
//
// It also carries the hooks of a striker lesson on a carrom baseline (slide, then pull), for a scene that
// holds one.
//
// The scene data sets every reference below; any may be absent, which makes its step do nothing.

#include <string_view>

#include "core/scene_names.h"
#include "platform/engine.h"
#include "platform/physics3d.h"
#include "platform/ui.h"

namespace carrom {

class HelpManager : public engine::Component {
 public:
  static constexpr std::string_view MATCH_SCENE = core::scene::kSoccerGameplay;
  static constexpr std::string_view PULL_HINT = "Pull the player coin down to aim and release";
  static constexpr std::string_view STRIKER_HINT = "Now pull the striker down to aim and release";
  // Speed (world units per second) at or below which the lesson's shot counts as done.
  static constexpr float SETTLED_SPEED = 1.0f;

  // The running controller of the device, while its scene lives.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<HelpManager*> instance;

  engine::Ref<engine::GameObject> tutorialWelcomePanel, helpPanel, hepCompletePanel,
      gameoverPartile;  // (sic)
  engine::Ref<engine::Text> helpText;
  engine::Ref<engine::GameObject> dragBubble, dragHelpRight, dragHelpDown;
  std::string playerObject;  // the disc template
  engine::Ref<engine::Rigidbody> discBody;
  engine::Ref<engine::Rigidbody> soccerBall;
  bool isMoving = false;
  bool isDragged = false;

  void ContinueTutorial();
  void PulledPlayer() { isMoving = true; }
  void HelpComplete();
  void UserLearntDrag() { HelpComplete(); }
  void PlayGame();
  void ShowDragHelp();
  void HideDragHelp();
  void HideDragDown();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool complete_ = false;
};

}  // namespace carrom
