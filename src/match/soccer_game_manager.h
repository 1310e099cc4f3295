#pragma once
// The controller of an online match between two devices in one room. Both devices run it; at any moment
// one of them runs the current turn (the playing device) and decides its outcome (goal, settled shot,
// next player), and the other follows through remote calls on the controller's scene view:
//
//   first player: StartGame -> creations, "BeginGame"(k) all, "PlayerTurn" to the kicker, "PlayWhistle" all
//   the player to play: "PlayerTurn" -> 1 s -> "BeginNewRound" all, turn clock starts
//   at release (trajectoryScript): "MoveStriker" all, "OpponentIsMoving" others
//   watching device: every body at rest -> "BallStopped" others
//   playing device: every body at rest here too -> "HideWaitingMessage" all, one "SyncPuck" per body,
//     "PlayerTurn" to the next player, "UpdateLoader" all (after a goal: "ResetPlayerPositions" all and the
//     hand-over 2.2 s later to the side that conceded)
//
// It also owns the registry of the networked bodies, the score, the stake, the win reward and the XP; it
// shows them on `views`, the match screen's record (set by the scene data).

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/advert_reward_receiver.h"
#include "core/carrom_coin.h"
#include "core/player_type.h"
#include "core/puck.h"
#include "core/scene_names.h"
#include "match/match_views.h"
#include "match/pitch_geometry.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace match {

class FakeShadowHandler;
class GoalFreeze;
class MatchAmbience;
class MatchEndPanel;
class trajectoryScript;

class SoccerGameManager : public engine::Component,
                          public engine::net::TurnManagerCallbacks,
                          public core::AdvertRewardReceiver {
 public:
  using PlayerType = core::PlayerType;

  static constexpr std::string_view SOCCER_BALL_TAG = "SoccerBall";
  static constexpr std::string_view PLAYER_TAG = "Player";
  static constexpr std::string_view TRAJECTORY_DOTS = "Trajectory Dots";
  static constexpr std::string_view TRAJECTORY_DOTS_CLONE = "Trajectory Dots(Clone)";
  static constexpr std::string_view SOCCER_BALL_TEMPLATE = "SoccerBall";
  static constexpr std::string_view MENU_SCENE = core::scene::kMenu;
  static constexpr std::string_view OFFLINE_SCENE = core::scene::kCarromOffline;
  // The player property with the picture reference ("Empty:<avatar index>" or a social-network user id).
  static constexpr std::string_view PIC_PROPERTY = "pic";
  static constexpr std::string_view EMPTY_PICTURE = "Empty";
  // The controller's own network view is a scene view: the same id on both devices' copy of the scene.
  static constexpr int NETWORK_VIEW_ID = 1;
  // The rectangle in which the ball counts as on the pitch (bounds inclusive).
  static constexpr float PITCH_HALF_WIDTH = pitch::kHalfWidth;
  static constexpr float PITCH_HALF_LENGTH = pitch::kHalfLength;
  static constexpr float AVATAR_FRAME_SIZE = 150.0f;
  static constexpr std::string_view WAITING_MESSAGE = "Waiting for opponent to connect.\nPlease wait.";

  // The running controller of the device, while its scene lives.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<SoccerGameManager*> Instance;

  // ---- objects of the match
  // The networked discs and the ball in creation order: entry i is the disc of placement i, the ball is
  // the last entry. Only grows.
  std::vector<core::Puck> pucks;
  // The discs' home positions, in the disc order used everywhere in the match (scene data).
  std::vector<core::CarromCoin> puckPositions;
  // The striker designs in catalogue order (scene data).
  std::vector<std::shared_ptr<engine::Texture>> strikerTextures;
  float soccerYPosition = 0.25f;  // height of the ball's centre
  engine::Ref<engine::GameObject> soccerBall;
  engine::Ref<engine::GameObject> trajectory;  // the dot holder
  engine::Ref<trajectoryScript> strikerScript;
  engine::Ref<FakeShadowHandler> ballShadowHandler;

  // ---- players: this device's, the other one, and the one whose turn runs or is about to run
  engine::net::Player player;
  engine::net::Player opponentPlayer;
  engine::net::Player playingPlayer;
  PlayerType playerType = PlayerType::FIRSTPLAYER;  // the local device's side

  // ---- turn and match flags
  bool isPlayerTurn = true;     // the local player may shoot now
  bool isPlayingPlayer = true;  // this device runs the current turn, until its shot has settled
  bool isPlayerStriked = true;  // the local player has shot in this turn, or the turn is over
  // This device's player may shoot now: its turn has started here and it has not shot yet.
  bool MayShootNow() const { return isPlayerTurn && isPlayingPlayer && !isPlayerStriked; }
  bool isGoaled = false;
  PlayerType goalPostType = PlayerType::FIRSTPLAYER;  // the side whose goal the ball entered last
  bool isGameOver = false;
  bool IsPlayerWon = false;
  bool IsGameStarted = false;
  // The match ended because the opponent left it (set by the room manager before it ends the match).
  bool opponentLeft = false;
  bool deductedCoins = false;  // the stake step has run (also when the balance was too low for it)
  int wonCoins = 0;
  // The coins the stake step actually took (0 when the balance was too low): all a refund may give back.
  int takenBet = 0;
  int playerScore = 0;
  int opponentScore = 0;
  int noOfRounds = 3;  // the winning score is derived from it

  // ---- timing
  engine::Ref<engine::net::TurnManager> turnManager;  // added at the match start, cleared at game over
  float TURN_DELAY = 30;
  float OPPONENT_WAITING_TIME = 5;
  // The running turn clock: one of the views' two loaders.
  engine::Ref<engine::Image> currentLoader;

  // ---- the match screen (scene data)
  MatchViews views;
  engine::Color oppponentIndicatorColor = engine::Color(1.0f, 0.35f, 0.3f);

  // ---- match start
  // The second player's device entered a room that already holds the first player.
  void OpponentJoined();
  // The first player's device: the second player entered. Draws the kick-off and starts the match.
  void StartGame(const engine::net::Player& newPlayer);
  // Creates the dot holder, the discs of `puckPositions` and the ball over the network (first player).
  void InstantiatePucks();
  // "BeginGame": 0 when the first player kicks off, 1 when the second does.
  void BeginGame(int playetToPlay);
  // "PlayerTurn": this device's player plays next; the turn starts a second later.
  void PlayerTurn();
  void DelayedPlayerTurn();
  void RoundBegin();
  // "BeginNewRound" and "HideWaitingMessage": the waiting banner goes and its schedule is cancelled.
  void BeginNewRound();
  void HideWaitingMessage();

  // ---- turns
  // The local player has shot.
  void FinishTurn();
  // The watching device has seen the shot end: show the waiting banner if the other device stays silent.
  void BeginWaitForOpponent();
  // The playing device's shot has ended on the other device; waits until it has ended here too.
  void RoundComplete();
  void NextPlayerTurn();
  // Sends the playing device's positions: the ball back on the centre spot for everyone when it is off
  // the pitch, every other body to the other device.
  void SynchPucks();
  // Where a ball that left the pitch is put back: the centre spot, or the nearest free spot beside it.
  glm::vec3 BallSpot() const;
  // Moves the dots' ownership to `next` and gives it the turn.
  void HandleOwnerShip(const engine::net::Player& next);
  void ChangeOwnerShip(const engine::net::Player& next);
  // "UpdateLoader": the turn clock switches to the other side's.
  void UpdateLoader(int currentPlayer);
  void AddTunrManager();
  void OnTurnTimeEnds(int turn) override;
  void WaitingForOpponent();
  void ShowPlayerTurnIndicator();
  void ShowOppponentTurnIndicator();
  void HidePlayerTurnIndicator();
  void SetIndicatorColor();

  // ---- goals
  // The goal trigger's report: the ball entered the goal that `goalPostType` defends. Only the device that
  // runs the turn reports it, to both devices, naming the scorer.
  void Goaled(PlayerType goalPostType);
  // "GoaledSoccer": the goal of the player with that actor number.
  void GoaledSoccer(int actorNumber);
  // "ResetPlayerPositions": every disc home and the ball onto the centre spot, in two seconds.
  void ResetPlayerPositions();
  // The first side to reach it wins: noOfRounds / 2 rounded half to even.
  int WinningScore() const;

  // ---- end of the match and money
  // The match ends for this device; `playerId` is the winner's actor number.
  void GameOver(int playerId);
  void DeductBetCoins();
  void RewardPlayer(int coins);
  // The home control: leaves the room and goes back to the menu.
  void OnHomeClicked();
  void GoBackToMenu();
  // The offline control of the searching screen.
  void PlayOffline();
  // The end panel, which the MatchEndPanel beside the controller keeps: the game-over curtain has closed;
  // the double-coins control; the advert manager's rewards (core::AdvertRewardReceiver).
  void CurtainClosed();
  void OnDoubleCoinsClicked();
  void showDoubledCoins(int32_t xp) override;
  void showCoinRewardPanel(int32_t coins, int32_t xp) override;

  // The chat panel is shown (MatchChat).
  bool IsChatPannelOpen() const;
  // A dialog that takes the finger lies over the pitch: the chat panel or the quit dialog.
  bool IsDialogOpen() const;

  // ---- names, pictures, badges
  void SetPlayerImage();
  void SetOpponentImage();
  void setProfilePicture(const engine::net::Player& who, engine::Image& image);
  void SetPlayerStrikerTexture();

  // ---- ambience, played by the MatchAmbience beside the controller on the views' objects, and the goal
  // freeze's field and control, which the GoalFreeze beside it keeps
  // "PlayWhistle": the kick-off whistle half a second later, the crowd at once, applause now and then.
  void PlayWhistle();
  void BlowWhistle();
  void PlayClap();
  void RollForRain();
  void Rain();
  void StopRain();
  void HideForceFields();
  void EnableOrDisableFreezeButton();

  // The design a disc of side `side` shows on this device, turned for the first player's view; null when
  // there are no designs.
  std::shared_ptr<engine::Texture> StrikerTextureFor(PlayerType side, int localIndex, int opponentIndex);

  // This device's actor number in the room (0 outside one).
  int LocalActorNumber() const;
  // The room's master as this device sees it.
  engine::net::Player MasterPlayer() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SendAll(std::string_view method);
  engine::net::NetworkClient* Client() const;
  void ShowScores();
  void SetIndicators(bool localSide, bool shown);

  engine::Ref<engine::net::NetworkView> view_;
  engine::Ref<MatchAmbience> ambience_;
  engine::Ref<GoalFreeze> freeze_;
  engine::Ref<MatchEndPanel> end_;
  // Turned copies of the designs, made once per design (the first player's device shows every design
  // turned by 180 degrees).
  std::map<int, std::shared_ptr<engine::Texture>> turnedTextures_;
};

}  // namespace match
