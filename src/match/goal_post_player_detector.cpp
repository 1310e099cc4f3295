#include "match/goal_post_player_detector.h"

#include "match/soccer_game_manager.h"

namespace match {

void GoalPostPlayerDetector::Push(engine::Collider& other) {
  if (other.gameObject().CompareTag(SoccerGameManager::SOCCER_BALL_TAG)) return;
  engine::Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  isPushed = true;
  body->SetVelocity(glm::vec3(0.0f));
  // Out of the goal: the second player's goal lies at +z, the first player's at -z.
  const float outwards = goalposttype == PlayerType::SECONDPLAYER ? -1.0f : 1.0f;
  body->AddForce(glm::vec3(0.0f, 0.0f, outwards * PUSH_FORCE));
}

}  // namespace match
