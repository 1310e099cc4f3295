#include "match/player_animator.h"

#include <algorithm>

namespace match {

void PlayerAnimator::Awake() {
  body_ = gameObject().GetComponent<engine::Rigidbody>();
  if (auto* view = gameObject().GetComponent<engine::net::NetworkView>()) {
    view->RegisterRpc("SyncPuck", this, &PlayerAnimator::SyncPuck);
  }
}

void PlayerAnimator::Begin(const glm::vec3& target, float length) {
  animateStrikerEndDuration = length;
  if (engine::Rigidbody* body = body_.get()) {
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
  position = target;
  animateStrikerDuration = 0;
  animateStriker = true;
}

void PlayerAnimator::AnimatePlayer(const glm::vec3& target) {
  Begin(target, ANIMATE_PLAYER_DURATION);
  if (engine::Rigidbody* body = body_.get()) body->isKinematic = true;
}

void PlayerAnimator::SyncPuck(const glm::vec3& target, const glm::quat& rotation, bool /*isBall*/) {
  transform().SetRotation(rotation);
  Begin(target, PLAYER_SYNCHING_ANIMATION_DURATION);
}

void PlayerAnimator::Update() {
  // The move ends on the frame after the one that landed it, so the landing frame still shows the body
  // exactly on its target before physics takes it over again.
  if (animateStrikerDuration > animateStrikerEndDuration && animateStriker) {
    animateStriker = false;
    if (engine::Rigidbody* body = body_.get()) body->isKinematic = false;
  }
  if (!animateStriker) return;
  animateStrikerDuration += static_cast<float>(time().deltaTime);
  const float fraction = std::min(animateStrikerDuration / animateStrikerEndDuration, 1.0f);
  // Written as a weighted sum rather than from + (to - from) * t: at a fraction of exactly 1 the result
  // is the target to the last bit, so both devices start the next shot from identical positions.
  const glm::vec3 from = transform().position();
  transform().SetPosition(from * (1.0f - fraction) + position * fraction);
}

}  // namespace match
