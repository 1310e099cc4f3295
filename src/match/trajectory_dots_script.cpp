/*
 * Stores the created object in the running controller, where trajectoryScript::FindDots looks when
 * its own searches fail.
 */
#include "match/trajectory_dots_script.h"

#include "match/soccer_game_manager.h"

namespace match {

void TrajectoryDotsScript::OnNetworkInstantiate(const engine::net::NetworkInstantiateInfo& /*info*/) {
  if (SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device())) {
    controller->trajectory = gameObject();
  }
}

}  // namespace match
