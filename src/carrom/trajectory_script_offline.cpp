/*
 * Aims and shoots a 3D body in the x-z plane for the help screen, with the ray casting, clamping
 * and dot layout left to core::pitch_aim. Update picks the body on a press, follows the pull while
 * the button is held, and on release sets the velocity and notifies HelpManager. As long as the
 * pull is too short the dot holder stays inactive, and a release then cancels.
 */
#include "carrom/trajectory_script_offline.h"

#include <algorithm>

#include "carrom/help_manager.h"
#include "core/pitch_aim.h"

namespace carrom {

namespace aim = core::pitch_aim;

void TrajectoryScriptOffline::Awake() {
  body = gameObject().GetComponent<engine::Rigidbody>();
  collider = gameObject().GetComponent<engine::Collider>();
  if (engine::Transform* hand = transform().GetChild(2)) handGuestureHelp = &hand->gameObject();
}

void TrajectoryScriptOffline::Start() {
  gameManager = device().FindObjectOfType<HelpManager>(/*includeInactive=*/true);
  if (usingHelpGesture) helpGesture = device().FindIncludingInactive(HELP_GESTURE);
  engine::GameObject* holder = device().FindIncludingInactive(TRAJECTORY_DOTS);
  trajectoryDots = holder;
  dots.clear();
  if (!holder) return;
  const glm::vec3 scale = holder->transform().localScale();
  // The dots lie in the x-z plane, so x and z take the dot size and y keeps its scale.
  holder->transform().SetLocalScale({initialDotSize, scale.y, initialDotSize});
  dots = aim::TakeDots(*holder, numberOfDots, dotSprite);
}

bool TrajectoryScriptOffline::DotsShown() const {
  const engine::GameObject* holder = trajectoryDots.get();
  return holder && holder->activeSelf();
}

void TrajectoryScriptOffline::ShowDots(bool shown) {
  if (engine::GameObject* holder = trajectoryDots.get()) holder->SetActive(shown);
}

void TrajectoryScriptOffline::Update() {
  numberOfDots = std::min(numberOfDots, MAX_DOTS);
  engine::Rigidbody* rb = body.get();
  if (!rb) return;
  const engine::Input& input = device().input();

  hit = aim::CastPointerRay(device(), layerMask);
  // Picking is decided only in the frame of the press, so the pointer may leave the body while the
  // button stays down.
  if (input.GetMouseButtonDown(0)) ballIsClicked = ballIsClicked2 || aim::Picks(hit, gameObject());

  if (aim::SnapToRest(*rb)) {
    idleTimer -= static_cast<float>(time().deltaTime);
  } else {
    aim::ResetDots(dots);
    if (DotsShown()) ShowDots(false);
  }
  if (usingHelpGesture && idleTimer <= 0) aim::SetGestureInactive(helpGesture.get(), true);
  ballPos = transform().position();
  if (changeSpriteAfterStart && dotSprite) aim::SetDotSprites(dots, dotSprite);

  const glm::vec3 now = rb->velocity();
  // Vertical speed is ignored; only movement in the plane keeps the body from being grabbed.
  if (input.GetMouseButton(0) && ballIsClicked && ((now.x == 0.0f && now.z == 0.0f) || grabWhileMoving)) {
    ballIsClicked2 = true;
    if (usingHelpGesture) {
      idleTimer = idleTime;
      aim::SetGestureInactive(helpGesture.get(), false);
    }
    // A drag off every layer keeps the last point the ray found.
    if (hit) fingerPos = glm::vec3(hit->point.x, 0.0f, hit->point.z);
    if (grabWhileMoving) rb->SetVelocity(glm::vec3(0.0f));
    ballFingerDiff = aim::ClampedPull(ballPos, fingerPos);
    // The second power setting scales z here. A pull of (0.5, 0, 1) with powers 10 and 20 gives a
    // velocity of (5, 0, 20).
    shotForce = {ballFingerDiff.x * shootingPowerX, 0.0f, ballFingerDiff.z * shootingPowerY};
    // Saved before the line is switched, so the hand hint returns only when a shown line
    // disappears, not in every frame of a short pull.
    const bool wasShown = DotsShown();
    if (aim::PullShoots(ballFingerDiff)) {
      if (engine::GameObject* hand = handGuestureHelp.get()) hand->SetActive(false);
      ShowDots(true);
    } else {
      aim::ResetDots(dots);
      if (wasShown) {
        if (engine::GameObject* hand = handGuestureHelp.get()) hand->SetActive(true);
        ShowDots(false);
      }
      if (rb->isKinematic) rb->isKinematic = false;
    }
    aim::LayDots(dots, numberOfDots, ballPos, shotForce, static_cast<float>(time().fixedDeltaTime),
                 dotSeparation, dotShift);
  }

  if (input.GetMouseButtonUp(0) && ballIsClicked2) {
    // Cleared before the early return, because a latch left set would make the next press anywhere
    // count as a pick.
    ballIsClicked2 = false;
    // A pull of 0.4 or less releases nothing.
    if (!DotsShown()) return;
    // Hiding the line also clears the flag that allowed this shot, so it has to come after the
    // DotsShown test.
    ShowDots(false);
    aim::ResetDots(dots);
    rb->SetVelocity(shotForce);
    if (rb->isKinematic) rb->isKinematic = false;
    if (HelpManager* controller = gameManager.get()) controller->PulledPlayer();
    ballIsClicked = false;
  }
}

}  // namespace carrom
