/*
 * Moves this object to a ball's position plus `offset`; when both balls exist, the directly
 * referenced one is applied last and wins.
 */
#include "match/fake_shadow_handler.h"

#include "match/soccer_game_manager.h"

namespace match {

// Negates x and z, so a second call undoes the first.
void FakeShadowHandler::ReverseShadow() {
  offset.x = -offset.x;
  offset.z = -offset.z;
}

void FakeShadowHandler::FixedUpdate() {
  if (SoccerGameManager* controller = SoccerGameManager::Instance) {
    if (engine::GameObject* ball = controller->soccerBall.get()) {
      transform().SetPosition(ball->transform().position() + offset);
    }
  }
  if (engine::GameObject* ball = soccerBall.get())
    transform().SetPosition(ball->transform().position() + offset);
}

}  // namespace match
