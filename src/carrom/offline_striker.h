#pragma once
// Aiming and the shot, on each carrom striker. While the side's gate is open and the striker is at rest
// and clear of every puck, a press on its touch area and a pull back from it show a dotted line and an
// arrow along the shot (opposite to the pull); a release past the shortest pull shoots the striker with a
// velocity proportional to the pull, which is clamped so a longer pull adds nothing. A release inside the
// shortest pull cancels.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"

namespace carrom {

class OfflineGameManager;
class OfflineStrikerAnimator;

class OfflineStriker : public engine::Component {
 public:
  static constexpr int MAX_DOTS = 40;
  static constexpr float REST_THRESHOLD = 0.0085f;  // on vx^2 + vy^2
  static constexpr float PULL_CLAMP = 1.5f;
  static constexpr float SHOW_THRESHOLD = 0.4f;
  static constexpr float MAX_ARROW_SCALE = 7.0f;
  static constexpr std::string_view PUCK_TAG = "Puck";
  static constexpr std::string_view HELP_GESTURE = "Help Gesture";

  // Settings (scene data).
  float shootingPowerX = 1.0f;
  float shootingPowerY = 1.0f;
  int numberOfDots = 20;
  float dotSeparation = 1.0f;
  float dotShift = 1.0f;
  float initialDotSize = 1.0f;
  engine::Sprite dotSprite;
  bool changeSpriteAfterStart = false;
  engine::Ref<engine::GameObject> trajectoryDots;
  float idleTime = 7.0f;
  bool usingHelpGesture = false;
  bool grabWhileMoving = false;
  engine::Color enabledColor = engine::Color::White();
  engine::Color disabledColor = engine::Color(1.0f, 0.45f, 0.45f);

  // State.
  glm::vec3 ballPos{0.0f};
  glm::vec3 fingerPos{0.0f};
  glm::vec3 ballFingerDiff{0.0f};
  glm::vec2 shotForce{0.0f};
  bool ballIsClicked = false;
  bool ballIsClicked2 = false;
  bool canStrike = true;
  float idleTimer = 7.0f;
  bool audioEnabled = true;

  // References, found at creation.
  engine::Ref<engine::Rigidbody2D> body;
  engine::Ref<engine::CircleCollider2D> circleCollider;
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<engine::GameObject> ballClick;  // the touch area, child 0
  engine::Ref<engine::GameObject> arrow;      // child 1
  engine::Ref<engine::Animator> animator;
  engine::Ref<OfflineStrikerAnimator> strikerAnimator;
  engine::Ref<engine::GameObject> helpGesture;
  std::vector<engine::Ref<engine::GameObject>> dots;
  engine::Ref<OfflineGameManager> gameManager;

  bool DotsShown() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnTriggerExit2D(engine::Collider2D& other) override;

 protected:
  // What a variant of the striker changes (the tutorial's opens on its lesson's slide, not on a turn).
  // Whether the striker may be aimed now.
  virtual bool GateOpen() const;
  // Whether a release past the shortest pull shoots.
  virtual bool ReleaseShoots() const { return canStrike && GateOpen(); }
  // The shot is away: the carrom turn closes and the animator watches for the end of it.
  virtual void OnShot();
  // Each frame the pull is long enough to shoot.
  virtual void OnPullShown() {}

 private:
  void SetGate(bool open) const;
  void HideDots();
  glm::vec3 PointerWorld() const;

  int overlappingPucks_ = 0;
};

}  // namespace carrom
