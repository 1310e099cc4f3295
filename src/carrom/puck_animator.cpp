/*
 * Moves a puck or the queen's token along timed flights and plays its contact sound. Each Animate
 * method stores a target, clears a timer and raises a flag; Update finishes the flights that are
 * over, then advances the others. The return flight ends with a solid collider, the score flight
 * with the destruction of the object, and the queen's flight simply stops.
 */
#include "carrom/puck_animator.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "core/audio_manager.h"
#include "core/profile_keys.h"

namespace carrom {

void PuckAnimator::Awake() {
  collider_ = gameObject().GetComponent<engine::CircleCollider2D>();
  renderer_ = gameObject().GetComponent<engine::SpriteRenderer>();
  body_ = gameObject().GetComponent<engine::Rigidbody2D>();
  if (!source) source = gameObject().GetComponent<engine::AudioSource>();
  audioEnabled = core::profile::GetInt(device().prefs(), core::profile::AUDIO) == 1;
}

void PuckAnimator::AnimatePuck(const glm::vec3& target) {
  if (core::AudioManager* audio = core::AudioManager::instance)
    audio->PlaySound(core::AudioManager::PLAY_STRIKER_DRAG);
  if (engine::Rigidbody2D* body = body_.get()) body->constraints = engine::RigidbodyConstraints2D::kNone;
  transform().SetLocalScale(glm::vec3(RETURN_SCALE));
  if (engine::SpriteRenderer* sprite = renderer_.get()) sprite->color = engine::Color::White();
  // The score flight uses the same target field, so starting one of the two while the other runs
  // redirects both.
  end = target;
  animateStrikerDuration = 0;
  animateStriker = true;
}

void PuckAnimator::AnimatePuckToScore(const glm::vec3& target) {
  transform().SetLocalScale(glm::vec3(SCORE_SCALE));
  if (engine::SpriteRenderer* sprite = renderer_.get()) sprite->color = engine::Color::White();
  end = target;
  animatePuckDuration = 0;
  animatePuck = true;
}

void PuckAnimator::AnimateQueen(const glm::vec3& target) {
  queenend = {target.x, target.y, 0.0f};
  animateQueenPuckDuration = 0;
  animateQueenPuck = true;
}

void PuckAnimator::Ease(const glm::vec3& target, float elapsed, float length) {
  const float t = length > 0 ? std::clamp(elapsed / length, 0.0f, 1.0f) : 1.0f;
  const glm::vec3 from = transform().position();
  transform().SetPosition(from + (target - from) * t);
}

void PuckAnimator::Update() {
  if (animateStriker && animateStrikerDuration > animateStrikerEndDuration) {
    if (engine::CircleCollider2D* collider = collider_.get()) {
      // The collider is made solid only after the landing frame, when the puck already sits on its
      // target.
      collider->isTrigger = false;
      collider->enabled = true;
    }
    animateStriker = false;
  }
  if (animatePuck && animatePuckDuration > animatePuckEndDuration) {
    animatePuck = false;
    device().Destroy(gameObject());
    // The object is on its way out, so no other flight may move it in this frame.
    return;
  }
  if (animateQueenPuck && animateQueenPuckDuration > animateQueenPuckEndDuration) animateQueenPuck = false;

  const auto dt = static_cast<float>(time().deltaTime);
  if (animateStriker) {
    animateStrikerDuration += dt;
    Ease(end, animateStrikerDuration, animateStrikerEndDuration);
  }
  if (animatePuck) {
    animatePuckDuration += dt;
    Ease(end, animatePuckDuration, animatePuckEndDuration);
  }
  if (animateQueenPuck) {
    animateQueenPuckDuration += dt;
    Ease(queenend, animateQueenPuckDuration, animateQueenPuckEndDuration);
  }
}

void PuckAnimator::OnCollisionEnter2D(const engine::Collision2D& collision) {
  // A contact with something that has no rigid body makes no sound.
  if (!collision.rigidbody.get()) return;
  engine::AudioSource* audio = source.get();
  if (!audio || !audioEnabled) return;
  // Volume is linear up to the full-volume speed: a relative speed of 4 gives 0.4, and 25 is
  // capped at 1.
  audio->volume = std::min(glm::length(collision.relativeVelocity) / FULL_VOLUME_SPEED, 1.0f);
  audio->Play();
}

}  // namespace carrom
