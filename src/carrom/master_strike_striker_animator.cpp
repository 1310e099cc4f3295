#include "carrom/master_strike_striker_animator.h"

#include <string>

#include "carrom/master_strike_manager.h"

namespace carrom {

void MasterStrikeStrikerAnimator::Start() {
  OfflineStrikerAnimator::Start();
  if (!manager) manager = device().FindObjectOfType<MasterStrikeManager>(/*includeInactive=*/true);
}

void MasterStrikeStrikerAnimator::Update() {
  engine::CircleCollider2D* collider = circleCollider.get();
  if (animateStriker && animateStrikerDuration > animateStrikerEndDuration) {
    animateStriker = false;
    if (collider) collider->enabled = true;
    SetGate(true);
  }
  if (animateStriker) {
    animateStrikerDuration += static_cast<float>(time().deltaTime);
    Ease(BaselinePoint(), animateStrikerDuration, animateStrikerEndDuration);
  }

  MasterStrikeManager* challenge = manager.get();
  if (!isMoving || !challenge) return;
  // The coins are checked first: the at-rest test is also what unlocks the slider.
  if (!challenge->AllPucksStopped()) return;
  if (const engine::Rigidbody2D* rb = body.get(); rb && rb->velocity() != glm::vec2(0.0f)) return;
  isMoving = false;
  if (collider && collider->enabled) {
    EnableOrDisableCollider(true);
    MoveBackStriker();
  } else {
    // A pocket took the striker: it costs nothing more than the strike.
    Invoke(std::string(POCKETED_RETURN), 1.0, [this] {
      ResetStrikerColor();
      MoveBackStriker();
    });
  }
  challenge->SetPlayerInitialReward();
  challenge->FinishedChance();
  challenge->IsMasterStrikeOver();
}

}  // namespace carrom
