#include "match/soccer_game_manager.h"

#include <glm/gtc/constants.hpp>
#include <string>

#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "match/fake_shadow_handler.h"
#include "match/player_stop_detector.h"
#include "match/striker_textures.h"
#include "match/trajectory_script.h"

namespace match {

void SoccerGameManager::Awake() {
  Instance = this;
  view_ = gameObject().GetComponent<engine::net::NetworkView>();
  if (engine::net::NetworkView* view = view_.get()) {
    view->RegisterRpc("GoaledSoccer", this, &SoccerGameManager::GoaledSoccer);
  }
  if (core::LevelManager* settings = core::LevelManager::instance) {
    OPPONENT_WAITING_TIME = settings->opponentWaitingTime;
  }
}

void SoccerGameManager::OnDestroy() {
  SoccerGameManager*& slot = Instance.GetFor(device());
  if (slot == this) slot = nullptr;
}

void SoccerGameManager::InstantiatePucks() {
  // Each creation goes through the room client, so the same object exists on every device of the room,
  // owned by this one; the creation hooks register it on each device as it arrives, in this order.
  engine::net::NetworkClient& client = engine::net::NetworkClient::Ensure(device());
  if (engine::GameObject* dots = client.Instantiate(TRAJECTORY_DOTS, glm::vec3(0.0f))) {
    trajectory = dots;
    dots->name = std::string(TRAJECTORY_DOTS);
  }
  // Discs lie on the pitch turned a quarter about x: their templates stand along local z.
  const glm::quat onThePitch = glm::angleAxis(-glm::half_pi<float>(), glm::vec3(1, 0, 0));
  for (const core::CarromCoin& placement : puckPositions) {
    const engine::GameObject* home = placement.coin.get();
    if (!home) continue;
    client.Instantiate(home->name, home->transform().position(), onThePitch);
  }
  if (engine::GameObject* ball =
          client.Instantiate(SOCCER_BALL_TEMPLATE, glm::vec3(0.0f, soccerYPosition, 0.0f))) {
    soccerBall = ball;
    ball->tag = std::string(SOCCER_BALL_TAG);
    strikerScript = ball->GetComponent<trajectoryScript>();
  }
}

void SoccerGameManager::Goaled(PlayerType side) {
  goalPostType = side;
  // Only the device that runs the turn decides a goal; the other follows its report.
  if (!isPlayingPlayer) return;
  engine::net::NetworkView* view = view_.get();
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  if (!view || !client) return;
  // The ball in one's own goal is the opponent's goal.
  const int scorer = side == playerType ? opponentPlayer.actorNumber() : client->localPlayer().actorNumber();
  view->Rpc("GoaledSoccer", engine::net::RpcTarget::kAll, scorer);
}

void SoccerGameManager::GoaledSoccer(int actorNumber) {
  isGoaled = true;
  if (engine::Animator* banner = foulAnimator.get()) banner->SetTrigger("foul");
  if (core::AudioManager* audio = core::AudioManager::instance) {
    audio->PlaySound(core::AudioManager::PLAY_GOALED);
    audio->PlaySound(core::AudioManager::PLAY_WHISTLE_SLOW);
  }
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  const int local = client ? client->localPlayer().actorNumber() : 0;
  if (actorNumber == local) {
    ++playerScore;
  } else {
    ++opponentScore;
  }
  if (engine::Text* text = playerScoreView.get()) text->text = std::to_string(playerScore);
  if (engine::Text* text = opponentScoreView.get()) text->text = std::to_string(opponentScore);
  // TODO(match controller): the end of the match at the winning score.
}

void SoccerGameManager::BeginWaitForOpponent() {
  Invoke("WaitingForOpponent", 2.0 * OPPONENT_WAITING_TIME, [this] { WaitingForOpponent(); });
}

void SoccerGameManager::WaitingForOpponent() {
  // Only a notice: nothing else happens, and the next sign of life from the other device hides it.
  if (engine::Text* message = dealMessage.get()) message->text = std::string(WAITING_MESSAGE);
  if (engine::Animator* banner = dealAnimator.get()) banner->SetBool("show", true);
}

void SoccerGameManager::HideForceFields() {
  if (engine::GameObject* effect = freezeEffect.get()) effect->SetActive(false);
  const std::pair<engine::Ref<engine::GameObject>*, engine::Ref<engine::ParticleSystem>*> fields[] = {
      {&forceFieldPlayer, &forceFieldPlayerParticle}, {&forceFieldOpponent, &forceFieldOpponentParticle}};
  for (auto [field, breakEffect] : fields) {
    engine::GameObject* shown = field->get();
    if (!shown || !shown->activeSelf()) continue;
    shown->SetActive(false);
    if (engine::ParticleSystem* particles = breakEffect->get()) {
      particles->gameObject().SetActive(true);
      particles->Play();
    }
  }
}

void SoccerGameManager::RoundComplete() {
  if (!PlayerStopDetector::AllStoppedMoving(pucks)) {
    Invoke("RoundComplete", 1.0, [this] { RoundComplete(); });
    return;
  }
  HideForceFields();
  // TODO(match controller): hand the turn over, or reset the formation after a goal.
}

std::shared_ptr<engine::Texture> SoccerGameManager::StrikerTextureFor(PlayerType side, int localIndex,
                                                                      int opponentIndex) {
  if (strikerTextures.empty()) return nullptr;
  const int wanted = side == playerType ? localIndex : OpponentDesignIndex(opponentIndex, localIndex);
  const int index = DesignIndexOrDefault(wanted, strikerTextures.size());
  const std::shared_ptr<engine::Texture>& design = strikerTextures[static_cast<std::size_t>(index)];
  if (!design || playerType != PlayerType::FIRSTPLAYER) return design;
  // The first player looks at the pitch from the other end than the designs are laid for.
  std::shared_ptr<engine::Texture>& turned = turnedTextures_[index];
  if (!turned) turned = HalfTurn(*design);
  return turned;
}

}  // namespace match
