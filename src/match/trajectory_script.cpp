#include "match/trajectory_script.h"

#include <limits>
#include <string>

#include "core/profile_keys.h"
#include "match/soccer_game_manager.h"

namespace match {

void trajectoryScript::OnNetworkInstantiate(const engine::net::NetworkInstantiateInfo& /*info*/) {
  Register();
}

int trajectoryScript::OpponentStrikerIndex() const {
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  if (!client) return 0;
  const std::vector<engine::net::Player> others = client->otherPlayers();
  if (others.empty()) return 0;
  // A peer's property is outside input: a value no design could have falls back like a missing one.
  const std::int64_t index = others.front().GetInt(STRIKER_PROPERTY, 0);
  if (index < 0 || index > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(index);
}

void trajectoryScript::Register() {
  engine::GameObject& object = gameObject();
  SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(device());
  const int opponentIndex = OpponentStrikerIndex();
  const int localIndex = core::profile::GetInt(device().prefs(), core::profile::STRIKER);

  int& next = counter.GetFor(device());
  object.name += std::to_string(next);
  ++next;
  if (!controller) return;

  core::Puck puck;
  puck.netView = object.GetComponent<engine::net::NetworkView>();
  puck.body = object.GetComponent<engine::Rigidbody>();
  puck.isSoccerBall = object.CompareTag(SoccerGameManager::SOCCER_BALL_TAG);
  if (!puck.isSoccerBall) {
    if (engine::Transform* child = object.transform().GetChild(0)) puck.indicator = child->gameObject();
    puck.playerType = playerType;
  }
  controller->pucks.push_back(puck);

  if (puck.isSoccerBall) {
    controller->soccerBall = object;
    return;
  }
  auto* renderer = object.GetComponent<engine::MeshRenderer>();
  if (!renderer || renderer->materials.size() < 2 || !renderer->materials[1]) return;
  if (auto texture = controller->StrikerTextureFor(playerType, localIndex, opponentIndex)) {
    renderer->materials[1]->mainTexture = std::move(texture);
  }
}

}  // namespace match
