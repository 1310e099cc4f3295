#include "match/player_stop_detector.h"

#include "core/audio_manager.h"
#include "match/soccer_game_manager.h"

namespace match {

bool PlayerStopDetector::AllStoppedMoving() {
  const SoccerGameManager* controller = SoccerGameManager::Instance;
  return !controller || AllStoppedMoving(controller->pucks);
}

bool PlayerStopDetector::AllStoppedMoving(const std::vector<core::Puck>& pucks) {
  for (const core::Puck& puck : pucks) {
    if (!puck.netView) continue;
    const engine::Rigidbody* body = puck.body.get();
    if (!body) continue;  // a destroyed body no longer moves
    // Exact comparisons on purpose: only the physics' sleep makes a body stop, and it zeroes both. Every
    // component is compared, since the square of a tiny speed could round to a length of zero.
    if (body->velocity() != glm::vec3(0.0f) || body->angularVelocity() != glm::vec3(0.0f)) return false;
  }
  return true;
}

void PlayerStopDetector::PlayerIsMoving() {
  isMoving = true;
  watchingSince_ = time().fixedTime;
}

void PlayerStopDetector::BallStopped() {
  isMoving = false;
  if (SoccerGameManager* controller = SoccerGameManager::Instance) controller->RoundComplete();
}

void PlayerStopDetector::Awake() {
  view_ = gameObject().GetComponent<engine::net::NetworkView>();
  if (engine::net::NetworkView* view = view_.get()) {
    view->RegisterRpc("BallStopped", this, &PlayerStopDetector::BallStopped);
  }
}

void PlayerStopDetector::Update() {
  // On a frame without a physics step since the watch began, the kick has not acted yet and a resting
  // pitch would end the shot before it started.
  if (!isMoving || time().fixedTime <= watchingSince_ || !AllStoppedMoving()) return;
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  // Connected and back in the room: a client that is connected but still rejoining could not deliver the
  // report, and the shooting device would wait for it for ever.
  if (!client || !client->isConnected() || !client->inRoom()) return;
  isMoving = false;
  if (SoccerGameManager* controller = SoccerGameManager::Instance) {
    controller->BeginWaitForOpponent();
    controller->HideForceFields();
  }
  if (engine::net::NetworkView* view = view_.get()) view->Rpc("BallStopped", engine::net::RpcTarget::kOthers);
}

void PlayerStopDetector::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject().CompareTag(SoccerGameManager::PLAYER_TAG)) return;
  if (core::AudioManager* audio = core::AudioManager::instance)
    audio->PlaySound(core::AudioManager::PLAY_HI_PILLAR);
}

}  // namespace match
