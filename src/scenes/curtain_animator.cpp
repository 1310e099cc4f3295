/*
 * Passes the end of the curtain animation to each controller that is set, skipping a null one.
 */
#include "scenes/curtain_animator.h"

#include "carrom/offline_game_manager.h"
#include "match/soccer_game_manager.h"

namespace scenes {

void CurtainAnimator::CurtainClosed() {
  if (match::SoccerGameManager* online = manager.get()) online->CurtainClosed();
  if (carrom::OfflineGameManager* offline = offlinemanager.get()) offline->CurtainClosed();
}

}  // namespace scenes
