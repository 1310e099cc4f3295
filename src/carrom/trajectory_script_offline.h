#pragma once
// The tutorial disc's aiming and shot: the offline counterpart of the online match's shot control. A press
// on the disc and a pull back from it lay out the dotted line along the shot (opposite to the pull); a
// release past the shortest pull gives the disc a velocity proportional to the pull, which is clamped so
// a longer pull adds nothing, and tells the tutorial controller. There is no turn: the disc may be shot
// again whenever it is at rest.

#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/pitch_aim.h"
#include "platform/engine.h"
#include "platform/physics3d.h"
#include "platform/render.h"

namespace carrom {

class HelpManager;

class TrajectoryScriptOffline : public engine::Component {
 public:
  static constexpr int MAX_DOTS = core::pitch_aim::MAX_DOTS;
  static constexpr float PULL_CLAMP = core::pitch_aim::PULL_CLAMP;
  static constexpr float SHOW_THRESHOLD = core::pitch_aim::SHOW_THRESHOLD;
  static constexpr std::string_view TRAJECTORY_DOTS = "Trajectory Dots";
  static constexpr std::string_view HELP_GESTURE = "Help Gesture";

  // Settings (template data).
  float shootingPowerX = 1.0f;
  float shootingPowerY = 1.0f;
  int numberOfDots = 20;
  float dotSeparation = 1.0f;
  float dotShift = 1.0f;
  float initialDotSize = 1.0f;
  engine::Sprite dotSprite;
  bool changeSpriteAfterStart = false;
  float idleTime = 7.0f;
  bool usingHelpGesture = false;
  bool grabWhileMoving = false;
  std::uint32_t layerMask = engine::Physics3D::kAllLayers;

  // State.
  glm::vec3 ballPos{0.0f};
  glm::vec3 fingerPos{0.0f};
  glm::vec3 ballFingerDiff{0.0f};
  glm::vec3 shotForce{0.0f};
  bool ballIsClicked = false;
  bool ballIsClicked2 = false;  // a drag is under way
  float idleTimer = 7.0f;
  std::optional<engine::RaycastHit> hit;

  // References, found at creation.
  engine::Ref<engine::Rigidbody> body;
  engine::Ref<engine::Collider> collider;
  engine::Ref<HelpManager> gameManager;
  engine::Ref<engine::GameObject> trajectoryDots;
  std::vector<engine::Ref<engine::GameObject>> dots;
  engine::Ref<engine::GameObject> helpGesture;
  engine::Ref<engine::GameObject> handGuestureHelp;  // (sic) the disc's third child, a hand hint

  bool DotsShown() const;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void ShowDots(bool shown);
};

}  // namespace carrom
