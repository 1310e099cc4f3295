#pragma once
// The controller of an online match: it owns the registry of the networked bodies and creates them at the
// match start. This is the part of it the pitch and its components need; the turns, messages, score and
// end of the match grow on it.

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/carrom_coin.h"
#include "core/player_type.h"
#include "core/puck.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace match {

class FakeShadowHandler;
class trajectoryScript;

class SoccerGameManager : public engine::Component {
 public:
  using PlayerType = core::PlayerType;

  static constexpr std::string_view SOCCER_BALL_TAG = "SoccerBall";
  static constexpr std::string_view PLAYER_TAG = "Player";
  static constexpr std::string_view TRAJECTORY_DOTS = "Trajectory Dots";
  static constexpr std::string_view TRAJECTORY_DOTS_CLONE = "Trajectory Dots(Clone)";
  static constexpr std::string_view SOCCER_BALL_TEMPLATE = "SoccerBall";
  // The controller's own network view is a scene view: the same id on both devices' copy of the scene.
  static constexpr int NETWORK_VIEW_ID = 1;

  // The running controller of the device, while its scene lives.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<SoccerGameManager*> Instance;

  // The networked discs and the ball in creation order: entry i is the disc of placement i, the ball is
  // the last entry. Only grows.
  std::vector<core::Puck> pucks;
  // The discs' home positions, in the disc order used everywhere in the match (scene data).
  std::vector<core::CarromCoin> puckPositions;
  // The striker designs in catalogue order (scene data).
  std::vector<std::shared_ptr<engine::Texture>> strikerTextures;
  float soccerYPosition = 0.25f;  // height of the ball's centre

  // The players of the match (set when it starts): this device's, the other one, and the one whose turn
  // runs or is about to run.
  engine::net::Player player;
  engine::net::Player opponentPlayer;
  engine::net::Player playingPlayer;
  PlayerType playerType = PlayerType::FIRSTPLAYER;  // the local device's side
  engine::Ref<engine::GameObject> soccerBall;
  engine::Ref<engine::GameObject> trajectory;  // the dot holder
  engine::Ref<trajectoryScript> strikerScript;
  engine::Ref<FakeShadowHandler> ballShadowHandler;

  bool isPlayerTurn = true;
  bool isPlayingPlayer = true;
  bool isPlayerStriked = true;
  bool isGoaled = false;
  PlayerType goalPostType = PlayerType::FIRSTPLAYER;  // the side whose goal the ball entered last
  int playerScore = 0;
  int opponentScore = 0;
  // The score texts and the goal banner; absent until the match screen exists.
  engine::Ref<engine::Text> playerScoreView;
  engine::Ref<engine::Text> opponentScoreView;
  engine::Ref<engine::Animator> foulAnimator;

  float OPPONENT_WAITING_TIME = 5;
  static constexpr std::string_view WAITING_MESSAGE = "Waiting for opponent to connect.\nPlease wait.";
  // The waiting banner; absent until the match screen exists.
  engine::Ref<engine::GameObject> dealMessage;
  // The freeze fields in front of each goal and their break effects; absent until the extras exist.
  engine::Ref<engine::GameObject> freezeEffect;
  engine::Ref<engine::GameObject> forceFieldPlayer;
  engine::Ref<engine::GameObject> forceFieldOpponent;
  engine::Ref<engine::ParticleSystem> forceFieldPlayerParticle;
  engine::Ref<engine::ParticleSystem> forceFieldOpponentParticle;

  // Creates the dot holder, the discs of `puckPositions` and the ball over the network (first player).
  void InstantiatePucks();
  // The goal trigger's report: the ball entered the goal that `goalPostType` defends. Only the device that
  // runs the turn reports it, to both devices, naming the scorer.
  void Goaled(PlayerType goalPostType);
  // "GoaledSoccer": the goal of the player with that actor number.
  void GoaledSoccer(int actorNumber);
  // The watching device has seen the shot end: show the waiting banner if the other device stays silent.
  void BeginWaitForOpponent();
  void WaitingForOpponent();
  void HideForceFields();
  // The playing device's shot has ended on the other device; waits until it has ended here too.
  void RoundComplete();

  // The design a disc of side `side` shows on this device, turned for the first player's view; null when
  // there are no designs.
  std::shared_ptr<engine::Texture> StrikerTextureFor(PlayerType side, int localIndex, int opponentIndex);

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::net::NetworkView> view_;
  // Turned copies of the designs, made once per design (the first player's device shows every design
  // turned by 180 degrees).
  std::map<int, std::shared_ptr<engine::Texture>> turnedTextures_;
};

}  // namespace match
