/*
 * Narrows trigger entries to the ball's tag, then hands this goal's side to the match controller.
 */
#include "match/goal_post_handler.h"

#include "match/soccer_game_manager.h"

namespace match {

void GoalPostHandler::OnTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().CompareTag(SoccerGameManager::SOCCER_BALL_TAG)) return;
  SoccerGameManager* controller = SoccerGameManager::Instance;
  // `isGoaled` keeps a repeated entry from counting twice.
  if (!controller || controller->isGoaled) return;
  controller->Goaled(goalPostType);
}

}  // namespace match
