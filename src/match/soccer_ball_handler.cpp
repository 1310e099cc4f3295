#include "match/soccer_ball_handler.h"

#include <glm/geometric.hpp>

#include "core/audio_manager.h"

namespace match {

void SoccerBallHandler::OnCollisionEnter(const engine::Collision& collision) {
  // Walls, posts and the pitch have no body: the ball meeting them is silent.
  const engine::Rigidbody* other = collision.rigidbody.get();
  if (!other || glm::length(other->velocity()) <= KICK_SPEED) return;
  if (core::AudioManager* audio = core::AudioManager::instance) audio->PlaySound(core::AudioManager::KICK);
}

}  // namespace match
