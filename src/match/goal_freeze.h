#pragma once
// The goal freeze: once per match, while the opponent plays, a player may spend one of their freezes to
// stand a freeze field in their own goal mouth for the opponent's current shot. Both devices show the
// field (with its collider, which stops the ball) from "EnableForceField" until the shot has settled or
// the turn has timed out, when it breaks.
//
// Whose goal is frozen follows the sender the room service stamped on the call, never the call's own
// argument: a device cannot freeze the other player's goal.
//
// It lives on the match controller's object, answers that object's network view and reads the
// controller's turn state.

#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace match {

class SoccerGameManager;

class GoalFreeze : public engine::Component {
 public:
  int availableFreeze = 0;     // freezes owned, from the profile at creation
  bool usedForceFied = false;  // a freeze was used in this match; never cleared during the scene

  // ---- scene data
  engine::Ref<engine::Text> freezeCount;
  engine::Ref<engine::Button> freezeButton;
  engine::Ref<engine::GameObject> freezeEffect;  // over the whole screen while a field stands
  // The fields in the room master's goal mouth and in the other player's, and their break effects.
  engine::Ref<engine::GameObject> forceFieldPlayer;
  engine::Ref<engine::GameObject> forceFieldOpponent;
  engine::Ref<engine::ParticleSystem> forceFieldPlayerParticle;
  engine::Ref<engine::ParticleSystem> forceFieldOpponentParticle;

  void UpdateFreezeCounter();
  // The control can be used only while the opponent plays, with a freeze left, once per match.
  void EnableOrDisableFreezeButton();
  void ShowFreezeButton();
  // The control: spends a freeze and freezes the local player's goal on both devices.
  void FreezeGoalPost();
  // "EnableForceField" (both devices). `playerId` is what the sender claims; the goal is the sender's.
  void EnableForceField(int playerId, const engine::net::RpcInfo& info);
  // The shot has settled or the turn has run out: every standing field breaks.
  void HideForceFields();

  void Awake() override;

 private:
  SoccerGameManager* Controller() const;
  void SetInteractable(bool interactable);

  engine::Ref<engine::net::NetworkView> view_;
};

}  // namespace match
