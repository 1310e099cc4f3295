/*
 * Flies the striker between its baseline and its rest point and detects the end of a shot. The
 * Move methods only reset a timer, raise a flag and turn the collider into a trigger; Update then
 * eases the position and finishes the flight. Return and entry flights open the shot gate when
 * they finish, the flight out does not. OfflineStriker raises isMoving, and Update lowers it once
 * everything stands still and passes the result to RoundComplete.
 */
#include "carrom/offline_striker_animator.h"

#include <algorithm>

#include "carrom/master_strike_manager.h"
#include "carrom/offline_game_manager.h"

namespace carrom {

void OfflineStrikerAnimator::Awake() {
  body = gameObject().GetComponent<engine::Rigidbody2D>();
  circleCollider = gameObject().GetComponent<engine::CircleCollider2D>();
  spriteRenderer = gameObject().GetComponent<engine::SpriteRenderer>();
  audioSource = gameObject().GetComponent<engine::AudioSource>();
}

void OfflineStrikerAnimator::Start() {
  gamemanager = device().FindObjectOfType<OfflineGameManager>(/*includeInactive=*/true);
  if (!restPositionTop) restPositionTop = device().FindIncludingInactive(REST_POSITION_TOP);
  if (!restPositionBottom) restPositionBottom = device().FindIncludingInactive(REST_POSITION_BOTTOM);
}

// If the marker for this side is not found, the flight out ends on the baseline.
glm::vec3 OfflineStrikerAnimator::RestPoint() const {
  const engine::GameObject* rest = isMasterPlayer ? restPositionBottom.get() : restPositionTop.get();
  return rest ? rest->transform().position() : BaselinePoint();
}

void OfflineStrikerAnimator::SetGate(bool open) const {
  if (OfflineGameManager* controller = gamemanager.get()) {
    controller->isPlayerTurn = open;
  } else if (MasterStrikeManager* challenge = MasterStrikeManager::Instance) {
    challenge->isPlayerTurn = open;
  }
}

// True makes the collider a trigger, so the striker passes through pucks; it does not switch the
// collider off. The enabled flag is separate and is read in Update as the sign of a pocketed
// striker.
void OfflineStrikerAnimator::EnableOrDisableCollider(bool state) {
  if (engine::CircleCollider2D* collider = circleCollider.get()) collider->isTrigger = state;
}

void OfflineStrikerAnimator::MoveStrikerIn() {
  animateStrikerInDuration = 0;
  animateStrikerIn = true;
  EnableOrDisableCollider(true);
}

void OfflineStrikerAnimator::MoveStrikerOut() {
  animateStrikerOutDuration = 0;
  animateStrikerOut = true;
  EnableOrDisableCollider(true);
}

void OfflineStrikerAnimator::MoveBackStriker() {
  if (engine::SpriteRenderer* sprite = spriteRenderer.get()) sprite->color = engine::Color::White();
  transform().SetLocalScale(glm::vec3(PLACED_SCALE));
  if (engine::Rigidbody2D* rb = body.get()) rb->SetVelocity(glm::vec2(0.0f));
  EnableOrDisableCollider(true);
  animateStrikerDuration = 0;
  animateStriker = true;
}

// Besides the colour this lifts the body's constraints and restores the placed size, so that a
// pocketed striker can be moved and seen at full size again.
void OfflineStrikerAnimator::ResetStrikerColor() {
  if (engine::Rigidbody2D* rb = body.get()) rb->constraints = engine::RigidbodyConstraints2D::kNone;
  if (engine::SpriteRenderer* sprite = spriteRenderer.get()) sprite->color = engine::Color::White();
  transform().SetLocalScale(glm::vec3(PLACED_SCALE));
}

// The comparison is with exact zero, so one puck still creeping holds the round open. Missing
// bodies count as stopped.
bool OfflineStrikerAnimator::AllStoppedMoving() const {
  if (const OfflineGameManager* controller = gamemanager.get()) {
    for (const core::Puck& puck : controller->pucks) {
      const engine::Rigidbody2D* rb = puck.puckBody.get();
      if (rb && rb->velocity() != glm::vec2(0.0f)) return false;
    }
  }
  const engine::Rigidbody2D* rb = body.get();
  return !rb || rb->velocity() == glm::vec2(0.0f);
}

// The fraction applies to the distance still left, not to the whole way. With a length of 1 and
// frames of 0.25 the remainder shrinks to 0.75, 0.375, 0.094 and then 0, so the flight lands
// exactly however far away it began.
void OfflineStrikerAnimator::Ease(const glm::vec3& target, float elapsed, float length) {
  const float t = length > 0 ? std::clamp(elapsed / length, 0.0f, 1.0f) : 1.0f;
  const glm::vec3 from = transform().position();
  transform().SetPosition(from + (target - from) * t);
}

void OfflineStrikerAnimator::Update() {
  engine::CircleCollider2D* collider = circleCollider.get();
  // The finish is tested before the timers advance. The frame that passes the length still eases
  // with a fraction of 1, and the gate opens one frame later, with the striker already on its
  // baseline.
  if (animateStriker && animateStrikerDuration > animateStrikerEndDuration) {
    animateStriker = false;
    if (collider) collider->enabled = true;
    SetGate(true);
  }
  if (animateStrikerOut && animateStrikerOutDuration > animateStrikerOutEndDuration) {
    animateStrikerOut = false;
    // A return flight still running is dropped too, so it cannot open the gate afterwards.
    animateStriker = false;
    if (collider) collider->enabled = true;
  }
  if (animateStrikerIn && animateStrikerInDuration > animateStrikerInEndDuration) {
    animateStrikerIn = false;
    SetGate(true);
  }

  const auto dt = static_cast<float>(time().deltaTime);
  if (animateStriker) {
    animateStrikerDuration += dt;
    Ease(BaselinePoint(), animateStrikerDuration, animateStrikerEndDuration);
  }
  if (animateStrikerOut) {
    animateStrikerOutDuration += dt;
    Ease(RestPoint(), animateStrikerOutDuration, animateStrikerOutEndDuration);
  }
  if (animateStrikerIn) {
    animateStrikerInDuration += dt;
    Ease(BaselinePoint(), animateStrikerInDuration, animateStrikerInEndDuration);
  }

  // Without a carrom match (the tutorial's striker) nobody judges the shot, so there is nothing to report.
  if (isMoving && gamemanager && AllStoppedMoving()) {
    // Lowered before the report, so a shot is reported once, even while a pocketed striker waits
    // out its second.
    isMoving = false;
    if (collider && collider->enabled) {
      EnableOrDisableCollider(true);
      if (OfflineGameManager* controller = gamemanager.get()) controller->RoundComplete(2);
    } else {
      // The striker is restored and sent off before the controller hears of the round, so any
      // movement the controller orders comes after this one. The controller is looked up again
      // because it may be gone after the delay.
      Invoke(std::string(POCKETED_RESET), 1.0, [this] {
        ResetStrikerColor();
        MoveStrikerOut();
        if (OfflineGameManager* controller = gamemanager.get()) controller->RoundComplete(2);
      });
    }
  }

  if (const engine::Rigidbody2D* rb = body.get(); rb && rb->velocity() == glm::vec2(0.0f)) {
    if (engine::AudioSource* sound = audioSource.get(); sound && sound->isPlaying()) sound->Stop();
  }
}

}  // namespace carrom
