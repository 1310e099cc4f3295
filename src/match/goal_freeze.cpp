/*
 * Spends one of the player's freezes and raises a force field on both devices through a single
 * room call. FreezeGoalPost checks the turn, the stock and the once-per-match flag, saves the new
 * count and sends. EnableForceField does the showing, on the sender's device too, because the call
 * targets everyone. HideForceFields takes the field down locally and sends nothing, so each device
 * has to call it for itself.
 */
#include "match/goal_freeze.h"

#include <string>
#include <utility>

#include "core/audio_manager.h"
#include "core/profile_keys.h"
#include "core/scene_views.h"
#include "match/soccer_game_manager.h"

namespace match {

using core::Show;

void GoalFreeze::Awake() {
  view_ = gameObject().GetComponent<engine::net::NetworkView>();
  // The string is the key FreezeGoalPost sends under, so the two must stay equal for the call to
  // reach this handler.
  if (engine::net::NetworkView* view = view_.get())
    view->RegisterRpc("EnableForceField", this, &GoalFreeze::EnableForceField);
  availableFreeze = core::profile::GetInt(device().prefs(), core::profile::FREEZE);
  UpdateFreezeCounter();
}

SoccerGameManager* GoalFreeze::Controller() const {
  return gameObject().GetComponent<SoccerGameManager>();
}

void GoalFreeze::UpdateFreezeCounter() {
  core::SetText(freezeCount, std::to_string(availableFreeze));
}

void GoalFreeze::SetInteractable(bool interactable) {
  if (engine::Button* control = freezeButton.get()) control->interactable = interactable;
}

void GoalFreeze::ShowFreezeButton() {
  if (engine::Button* control = freezeButton.get()) control->gameObject().SetActive(true);
}

void GoalFreeze::EnableOrDisableFreezeButton() {
  const SoccerGameManager* controller = Controller();
  // A missing controller counts as the player's own turn, which leaves the button disabled.
  const bool ownTurn = !controller || controller->isPlayerTurn;
  // After the final whistle there is no shot left to stop: a freeze spent then would be lost.
  const bool over = controller && controller->isGameOver;
  if (availableFreeze <= 0 || ownTurn || over) {
    SetInteractable(false);
    return;
  }
  // Once used, the control stays as the use left it: disabled.
  if (usedForceFied) return;
  SetInteractable(true);
}

void GoalFreeze::FreezeGoalPost() {
  const SoccerGameManager* controller = Controller();
  if (!controller || controller->isPlayerTurn || controller->isGameOver) return;
  // The control is disabled in these cases; a call that reaches here anyway spends nothing.
  if (usedForceFied || availableFreeze <= 0) return;
  engine::net::NetworkView* view = view_.get();
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  // The last check that can refuse comes before the count drops, so being out of a room costs no
  // freeze. With 3 owned, 2 is then stored and shown, and the flag blocks another use although 2
  // remain.
  if (!view || !client || !client->inRoom()) return;
  --availableFreeze;
  usedForceFied = true;
  core::profile::SetInt(device().prefs(), core::profile::FREEZE, availableFreeze);
  view->Rpc("EnableForceField", engine::net::RpcTarget::kAll, client->localPlayer().actorNumber());
  UpdateFreezeCounter();
  SetInteractable(false);
}

void GoalFreeze::EnableForceField(int /*playerId: claimed, not trusted*/, const engine::net::RpcInfo& info) {
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  if (!client) return;
  Show(freezeEffect, true);
  core::PlaySound(core::AudioManager::PLAY_FREEZE);
  // Fields are chosen by room role, not by local or remote, so both devices light the same goal:
  // if the master is actor 1 and actor 2 sent the call, both show forceFieldOpponent.
  const bool master = info.sender.actorNumber() == client->masterClient().actorNumber();
  Show(master ? forceFieldPlayer : forceFieldOpponent, true);
}

void GoalFreeze::HideForceFields() {
  Show(freezeEffect, false);
  const std::pair<const engine::Ref<engine::GameObject>*, const engine::Ref<engine::ParticleSystem>*>
      fields[] = {{&forceFieldPlayer, &forceFieldPlayerParticle},
                  {&forceFieldOpponent, &forceFieldOpponentParticle}};
  for (auto [field, breakEffect] : fields) {
    engine::GameObject* shown = field->get();
    // Only a standing field bursts, so a call with none up, or a second call in a row, plays no
    // break effect.
    if (!shown || !shown->activeSelf()) continue;
    shown->SetActive(false);
    if (engine::ParticleSystem* particles = breakEffect->get()) {
      particles->gameObject().SetActive(true);
      particles->Play();
    }
  }
}

}  // namespace match
