/*
 * Turns a press, pull and release on the striker into a velocity on its body. Awake and Start
 * gather the references, then Update runs each frame in a fixed order: touch test, rest snap,
 * aiming, release. ballIsClicked2 carries the grab from frame to frame, and the active flag of the
 * dot holder records whether the pull is long enough to shoot. A shot closes the gate and sets
 * isMoving on the OfflineStrikerAnimator of the same object, while trigger contacts with pucks
 * keep canStrike up to date.
 */
#include "carrom/offline_striker.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "carrom/master_strike_manager.h"
#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker_animator.h"
#include "core/profile_keys.h"

namespace carrom {

void OfflineStriker::Awake() {
  body = gameObject().GetComponent<engine::Rigidbody2D>();
  circleCollider = gameObject().GetComponent<engine::CircleCollider2D>();
  spriteRenderer = gameObject().GetComponent<engine::SpriteRenderer>();
  audioSource = gameObject().GetComponent<engine::AudioSource>();
  animator = gameObject().GetComponent<engine::Animator>();
  strikerAnimator = gameObject().GetComponent<OfflineStrikerAnimator>();
  // The order of the children is a contract with the scene. Without child 0 no press can register,
  // since the touch test needs ballClick; without child 1 only the arrow is left out.
  if (engine::Transform* touch = transform().GetChild(0)) ballClick = &touch->gameObject();
  if (engine::Transform* pointer = transform().GetChild(1)) arrow = &pointer->gameObject();
}

void OfflineStriker::Start() {
  gameManager = device().FindObjectOfType<OfflineGameManager>(/*includeInactive=*/true);
  audioEnabled = core::profile::GetInt(device().prefs(), core::profile::AUDIO) == 1;
  if (usingHelpGesture) helpGesture = device().FindIncludingInactive(HELP_GESTURE);
  engine::GameObject* holder = trajectoryDots.get();
  // The holder is more than decoration: without it DotsShown stays false, and Update drops every
  // release before the shot.
  if (!holder) return;
  const glm::vec3 scale = holder->transform().localScale();
  holder->transform().SetLocalScale({initialDotSize, initialDotSize, scale.z});
  const int count = std::clamp(numberOfDots, 0, MAX_DOTS);
  dots.clear();
  for (int k = 0; k < count; ++k) {
    engine::Transform* child = holder->transform().GetChild(static_cast<std::size_t>(k));
    // A holder with fewer children than numberOfDots ends the list early, which is why the aiming
    // loop checks both dots.size() and numberOfDots.
    if (!child) break;
    dots.emplace_back(&child->gameObject());
    if (dotSprite) {
      if (auto* sprite = child->gameObject().GetComponent<engine::SpriteRenderer>())
        sprite->sprite = dotSprite;
    }
  }
  holder->SetActive(false);
}

// Without a carrom match the daily challenge holds the gate.
bool OfflineStriker::GateOpen() const {
  if (const OfflineGameManager* controller = gameManager.get()) return controller->isPlayerTurn;
  const MasterStrikeManager* challenge = MasterStrikeManager::Instance;
  return challenge && challenge->ShotGateOpen();
}

// Writes to the same manager that GateOpen consults, the match before the challenge; with neither
// present nothing happens.
void OfflineStriker::SetGate(bool open) const {
  if (OfflineGameManager* controller = gameManager.get()) {
    controller->isPlayerTurn = open;
  } else if (MasterStrikeManager* challenge = MasterStrikeManager::Instance) {
    challenge->isPlayerTurn = open;
  }
}

void OfflineStriker::OnShot() {
  SetGate(false);
  if (OfflineStrikerAnimator* a = strikerAnimator.get()) a->isMoving = true;
}

bool OfflineStriker::DotsShown() const {
  const engine::GameObject* holder = trajectoryDots.get();
  return holder && holder->activeSelf();
}

void OfflineStriker::HideDots() {
  if (engine::GameObject* holder = trajectoryDots.get()) holder->SetActive(false);
  if (engine::GameObject* a = arrow.get()) a->SetActive(false);
  for (const engine::Ref<engine::GameObject>& dot : dots) {
    if (engine::GameObject* d = dot.get()) d->transform().SetPosition(glm::vec3(0.0f));
  }
}

// Only x and y of the result matter to the callers. Without a main camera the pointer counts as
// being at the world origin.
glm::vec3 OfflineStriker::PointerWorld() const {
  engine::Camera* camera = engine::Camera::main(device());
  if (!camera) return glm::vec3(0.0f);
  const glm::vec2 pointer = device().input().mousePosition();
  return camera->ScreenToWorldPoint({pointer.x, pointer.y, camera->nearClipPlane});
}

void OfflineStriker::Update() {
  numberOfDots = std::min(numberOfDots, MAX_DOTS);
  engine::Rigidbody2D* rb = body.get();
  if (!rb) return;
  if (usingHelpGesture) {
    // ballPos is refreshed further down, so the gesture follows the striker's position of the
    // frame before.
    if (engine::GameObject* gesture = helpGesture.get()) gesture->transform().SetPosition(ballPos);
  }

  // Touch test: the press must land on this striker's touch area.
  const glm::vec3 pointerWorld = PointerWorld();
  ballIsClicked = false;
  if (auto* physics = device().GetSubsystem<engine::Physics2D>()) {
    const engine::Collider2D* hit = physics->OverlapPoint(glm::vec2(pointerWorld));
    const engine::GameObject* touch = ballClick.get();
    // Once a grab is latched this test yields false and the line after it restores the click, so
    // the pointer may leave the touch area during a pull without losing the striker.
    ballIsClicked = hit && !ballIsClicked2 && touch && hit->gameObject().name == touch->name &&
                    &hit->gameObject() == touch;
  }
  if (ballIsClicked2) ballIsClicked = true;

  // Rest snap: a striker this slow stops dead, so the end of the shot can be seen.
  const glm::vec2 v = rb->velocity();
  // The limit is on the squared speed: (0.09, 0) gives 0.0081 and is stopped, (0.1, 0) gives 0.01
  // and rolls on. The animator compares the velocity with exact zero, so the end of a shot depends
  // on this snap.
  if (v.x * v.x + v.y * v.y <= REST_THRESHOLD) {
    if (v != glm::vec2(0.0f)) rb->SetVelocity(glm::vec2(0.0f));
    idleTimer -= static_cast<float>(time().deltaTime);
  } else if (DotsShown()) {
    HideDots();
  }
  if (usingHelpGesture && idleTimer <= 0) {
    if (engine::GameObject* gesture = helpGesture.get()) {
      if (auto* a = gesture->GetComponent<engine::Animator>()) a->SetBool("Inactive", true);
    }
  }

  ballPos = transform().position();
  if (changeSpriteAfterStart && dotSprite) {
    for (const engine::Ref<engine::GameObject>& dot : dots) {
      if (engine::GameObject* d = dot.get()) {
        if (auto* sprite = d->GetComponent<engine::SpriteRenderer>()) sprite->sprite = dotSprite;
      }
    }
  }

  const engine::Input& input = device().input();
  // Read again after the snap, so a striker stopped in this frame can be grabbed in the same
  // frame.
  const bool still = rb->velocity() == glm::vec2(0.0f) || grabWhileMoving;
  if (input.GetMouseButton(0) && ballIsClicked && still && canStrike && GateOpen()) {
    ballIsClicked2 = true;
    if (usingHelpGesture) {
      idleTimer = idleTime;
      if (engine::GameObject* gesture = helpGesture.get()) {
        if (auto* a = gesture->GetComponent<engine::Animator>()) a->SetBool("Inactive", false);
      }
    }
    fingerPos = {pointerWorld.x, pointerWorld.y, 0.0f};
    if (grabWhileMoving) {
      rb->SetVelocity(glm::vec2(0.0f));
      rb->isKinematic = true;
    }
    glm::vec3 pull = ballPos - fingerPos;
    pull.z = 0;
    const float length = glm::length(pull);
    // Shortens the pull but keeps its direction: (3, 0) is scaled by 0.5 to (1.5, 0). A zero pull
    // does not enter the branch, so nothing is divided by zero.
    if (length > PULL_CLAMP) pull *= PULL_CLAMP / length;
    ballFingerDiff = pull;
    shotForce = {ballFingerDiff.x * shootingPowerX, ballFingerDiff.y * shootingPowerY};
    if (engine::GameObject* a = arrow.get()) {
      // The arrow grows with the pull: 0.5 gives a scale of 2, and the longest pull of 1.5 gives
      // 4, still below the cap.
      const float s = std::min(2.0f * glm::length(ballFingerDiff) + 1.0f, MAX_ARROW_SCALE);
      a->transform().SetLocalScale({s, s, 1.0f});
      // The arrow points along the shot.
      const float angle = std::atan2(ballFingerDiff.y, ballFingerDiff.x);
      a->transform().SetRotation(glm::angleAxis(angle, glm::vec3(0, 0, 1)));
    }
    // The comparison is strict, so a pull of exactly 0.4 still cancels. The result lives on in the
    // holder's active flag, which the release reads in a later frame.
    const bool shown = glm::length(glm::vec2(ballFingerDiff)) > SHOW_THRESHOLD;
    if (shown) {
      if (engine::GameObject* holder = trajectoryDots.get()) holder->SetActive(true);
      if (engine::GameObject* a = arrow.get()) a->SetActive(true);
      OnPullShown();
    } else {
      HideDots();
      // A release with the line hidden returns early, so a body made kinematic by the grab has to
      // be freed here or a cancelled pull would leave it kinematic.
      if (rb->isKinematic) rb->isKinematic = false;
    }
    const auto h = static_cast<float>(time().fixedDeltaTime);
    for (std::size_t k = 0; k < dots.size() && static_cast<int>(k) < numberOfDots; ++k) {
      engine::GameObject* d = dots[k].get();
      if (!d) continue;
      // Each dot marks where the shot velocity alone would carry the striker after that many
      // physics steps. With a step of 0.02, a shotForce.x of 6 and separation and shift of 1, dot
      // 0 lies 0.12 ahead and dot 1 lies 0.24 ahead.
      const float along = h * (dotSeparation * static_cast<float>(k) + dotShift);
      const float z = d->transform().position().z;
      d->transform().SetPosition({ballPos.x + shotForce.x * along, ballPos.y + shotForce.y * along, z});
    }
  }

  if (input.GetMouseButtonUp(0) && ballIsClicked) {
    ballIsClicked2 = false;
    // A cancelled pull leaves the gate open, so the player can aim again at once.
    if (!DotsShown()) return;
    if (ReleaseShoots()) {
      // ReleaseShoots has to be asked before this call, because OnShot closes the gate that it
      // reads. The velocity follows within the same Update, so the animator cannot take the
      // waiting striker for a finished shot.
      OnShot();
      HideDots();
      // While it is being placed the striker is a trigger that passes over pucks; it must be solid
      // to hit them.
      if (engine::CircleCollider2D* c = circleCollider.get()) c->isTrigger = false;
      if (engine::AudioSource* sound = audioSource.get(); sound && audioEnabled) sound->Play();
      rb->SetVelocity(shotForce);
      if (rb->isKinematic) rb->isKinematic = false;
    }
  }
}

// Counts the pucks under the striker. Two entries give 2, the first exit leaves 1 and the striker
// stays blocked, and the second exit frees it. The floor at zero in the exit handler matters
// because a negative count would free the striker too early next time.
void OfflineStriker::OnTriggerEnter2D(engine::Collider2D& other) {
  if (other.gameObject().tag != PUCK_TAG) return;
  ++overlappingPucks_;
  canStrike = false;
  if (engine::SpriteRenderer* sprite = spriteRenderer.get()) sprite->color = disabledColor;
}

void OfflineStriker::OnTriggerExit2D(engine::Collider2D& other) {
  if (other.gameObject().tag != PUCK_TAG) return;
  // Placed across two pucks, leaving one of them still leaves the striker on the other.
  overlappingPucks_ = std::max(0, overlappingPucks_ - 1);
  if (overlappingPucks_ > 0) return;
  canStrike = true;
  if (engine::SpriteRenderer* sprite = spriteRenderer.get()) sprite->color = enabledColor;
}

}  // namespace carrom
