/*
 * Runs one networked match on each of the two devices in a room, from creating the bodies to
 * paying the winner. StartGame creates dots, discs and ball, then sends BeginGame to both devices
 * and PlayerTurn to the side that kicks off. The device whose turn it is plays, waits in
 * RoundComplete until everything rests, sends out the positions and hands the turn over; a goal
 * first resets the pitch. Both devices count goals from the same GoaledSoccer message, and
 * GameOver closes the match once. playerType, playingPlayer and opponentPlayer are each device's
 * own view of who is who, so nearly every step depends on them being set first.
 */
#include "match/soccer_game_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <glm/gtc/constants.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/advert_placement.h"
#include "core/audio_manager.h"
#include "core/balance.h"
#include "core/coin_format.h"
#include "core/free_spot.h"
#include "core/leader_board_manager.h"
#include "core/leave_for_menu.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "core/scene_views.h"
#include "match/fake_shadow_handler.h"
#include "match/game_over_animator.h"
#include "match/goal_freeze.h"
#include "match/match_ambience.h"
#include "match/match_chat.h"
#include "match/match_end_panel.h"
#include "match/match_quit_dialog.h"
#include "match/player_animator.h"
#include "match/player_stop_detector.h"
#include "match/purse.h"
#include "match/striker_textures.h"
#include "match/trajectory_script.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/web.h"

namespace match {

using core::SetText;
using core::Show;
using core::ShowOwner;
namespace {

using engine::net::RpcTarget;

// A sprite over the whole texture, its pivot at the centre.
engine::Sprite WholeSprite(const std::shared_ptr<engine::Texture>& texture) {
  // A missing texture gives an empty sprite, so a gap in the list of designs does not reach
  // Sprite::Create.
  if (!texture) return {};
  return engine::Sprite::Create(texture, 100.0f, {0.5f, 0.5f});
}

}  // namespace

// ---------------------------------------------------------------------------------------------- creation

void SoccerGameManager::Awake() {
  // The slot is kept per device, as OnDestroy shows with GetFor, so several devices in one process
  // each have their own manager.
  Instance = this;
  view_ = gameObject().GetComponent<engine::net::NetworkView>();
  ambience_ = gameObject().GetComponent<MatchAmbience>();
  // Each helper is looked up before it is added, so one already placed on the object is used
  // instead of a second copy.
  if (!ambience_) ambience_ = gameObject().AddComponent<MatchAmbience>();
  freeze_ = gameObject().GetComponent<GoalFreeze>();
  if (!freeze_) freeze_ = gameObject().AddComponent<GoalFreeze>();
  end_ = gameObject().GetComponent<MatchEndPanel>();
  if (!end_) end_ = gameObject().AddComponent<MatchEndPanel>();
  if (!gameObject().GetComponent<MatchChat>()) gameObject().AddComponent<MatchChat>();
  if (!gameObject().GetComponent<MatchQuitDialog>()) gameObject().AddComponent<MatchQuitDialog>();
  if (engine::net::NetworkView* view = view_.get()) {
    // These strings are the names the Rpc, RpcTo and SendAll calls use. A renamed method needs its
    // string changed here and at each sender, since the compiler cannot match them.
    view->RegisterRpc("BeginGame", this, &SoccerGameManager::BeginGame);
    view->RegisterRpc("PlayerTurn", this, &SoccerGameManager::PlayerTurn);
    view->RegisterRpc("PlayWhistle", this, &SoccerGameManager::PlayWhistle);
    view->RegisterRpc("BeginNewRound", this, &SoccerGameManager::BeginNewRound);
    view->RegisterRpc("HideWaitingMessage", this, &SoccerGameManager::HideWaitingMessage);
    view->RegisterRpc("UpdateLoader", this, &SoccerGameManager::UpdateLoader);
    view->RegisterRpc("GoaledSoccer", this, &SoccerGameManager::GoaledSoccer);
    view->RegisterRpc("ResetPlayerPositions", this, &SoccerGameManager::ResetPlayerPositions);
  }
  SetPlayerImage();
  const std::string name = core::profile::GetString(device().prefs(), core::profile::NAME);
  SetText(views.playerNameView, name);
  SetText(views.playerNameGameOverView, name);
  // This replaces the waiting time before any wait is armed; the Invoke calls below read it at the
  // moment they are made.
  if (core::LevelManager* settings = core::LevelManager::instance) {
    OPPONENT_WAITING_TIME = settings->opponentWaitingTime;
  }
  // What the match takes, told before it begins: on the searching screen and the private code panel.
  const std::string stake = "Stake: " + core::CompactCoins(purse::StakeOfTheMatch()) + " coins";
  SetText(views.searchingStake, stake);
  SetText(views.codeStake, stake);
  core::StopSound(core::AudioManager::PLAY_BACKGROUND);
}

void SoccerGameManager::OnDestroy() {
  SoccerGameManager*& slot = Instance.GetFor(device());
  // The slot is cleared only while it still holds this manager. One that woke later and took the
  // slot over must not be wiped out by the old one going away.
  if (slot == this) slot = nullptr;
}

void SoccerGameManager::Update() {
  const engine::net::TurnManager* clock = turnManager.get();
  engine::Image* loader = currentLoader.get();
  // There is no clock before BeginGame adds one or after GameOver drops it, and the bar then keeps
  // its last fill. The test on turnDuration also keeps the division below from dividing by zero.
  if (!clock || !loader || clock->turnDuration <= 0) return;
  // With 10 of 40 seconds left the bar stands at 0.25; the clamp holds it within 0 and 1 if the
  // clock runs past its end.
  loader->fillAmount = std::clamp(clock->remainingSecondsInTurn() / clock->turnDuration, 0.0f, 1.0f);
}

engine::net::NetworkClient* SoccerGameManager::Client() const {
  return engine::net::NetworkClient::Find(device());
}

int SoccerGameManager::LocalActorNumber() const {
  const engine::net::NetworkClient* client = Client();
  // Without a client the number is 0, so callers can compare actor numbers without a check of
  // their own.
  return client ? client->localPlayer().actorNumber() : 0;
}

engine::net::Player SoccerGameManager::MasterPlayer() const {
  const engine::net::NetworkClient* client = Client();
  return client ? client->masterClient() : engine::net::Player();
}

void SoccerGameManager::SendAll(std::string_view method) {
  // kAll includes the sender, so the method also runs on this device. It must be one of those
  // registered in Awake and take no arguments.
  if (engine::net::NetworkView* view = view_.get()) view->Rpc(method, RpcTarget::kAll);
}

// ---------------------------------------------------------------------------------------- match start

void SoccerGameManager::OpponentJoined() {
  // This is the joining device's side of the start: the player already in the room, the master, is
  // the opponent, and BeginGame later confirms both roles.
  playerType = PlayerType::SECONDPLAYER;
  opponentPlayer = MasterPlayer();
  // The second player looks at the pitch from the other end.
  if (engine::Camera* camera = engine::Camera::main(device())) {
    engine::Transform& view = camera->transform();
    const glm::quat x = glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0));
    const glm::quat z = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1));
    // The product applies the half turn about z first and the quarter turn about x second. The
    // quarter turn carries local +z straight down; the half turn leaves that axis alone and just
    // turns the picture round.
    view.SetRotation(x * z);
    glm::vec3 position = view.position();
    position.z = 0;
    view.SetPosition(position);
  }
  Show(views.searchingPanel, false);
  // If BeginGame does not arrive in time the waiting banner comes up; BeginGame cancels this wait
  // by the same name.
  Invoke("WaitingForOpponent", OPPONENT_WAITING_TIME, [this] { WaitingForOpponent(); });
}

void SoccerGameManager::StartGame(const engine::net::Player& newPlayer) {
  playerType = PlayerType::FIRSTPLAYER;
  opponentPlayer = newPlayer;
  const int kicker = device().random().Range(0, 2);  // 0: this device kicks off, 1: the newcomer
  // The dots must exist before ChangeOwnerShip below, which does nothing while trajectory is
  // empty.
  InstantiatePucks();
  if (kicker == 1) {
    playingPlayer = newPlayer;
    // Only the dots change hands here: the turn itself is given below, after "BeginGame".
    ChangeOwnerShip(newPlayer);
  } else if (const engine::net::NetworkClient* client = Client()) {
    playingPlayer = client->localPlayer();
  }
  // The wait is armed before BeginGame is sent, because BeginGame cancels it. In the opposite
  // order a BeginGame handled at once would find nothing to cancel, and the banner would come up
  // during play.
  Invoke("WaitingForOpponent", OPPONENT_WAITING_TIME, [this] { WaitingForOpponent(); });
  engine::net::NetworkView* view = view_.get();
  if (!view) return;
  // Both devices get the same kicker number and each works out its own side from it; PlayerTurn
  // goes just to the one who plays.
  view->Rpc("BeginGame", RpcTarget::kAll, kicker);
  view->RpcTo("PlayerTurn", playingPlayer);
  view->Rpc("PlayWhistle", RpcTarget::kAll);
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
  // The placement's object lends its name as the template and its position as the starting place.
  // The order matters: ResetPlayerPositions pairs registry entry i with placement i.
  for (const core::CarromCoin& placement : puckPositions) {
    const engine::GameObject* home = placement.coin.get();
    if (!home) continue;
    client.Instantiate(home->name, home->transform().position(), onThePitch);
  }
  // The ball is created after the discs because ResetPlayerPositions takes the last registry entry
  // for the ball.
  if (engine::GameObject* ball =
          client.Instantiate(SOCCER_BALL_TEMPLATE, glm::vec3(0.0f, soccerYPosition, 0.0f))) {
    soccerBall = ball;
    ball->tag = std::string(SOCCER_BALL_TAG);
    strikerScript = ball->GetComponent<trajectoryScript>();
  }
}

// Runs on both devices. The number is 0 when the master kicks off and 1 when the other player
// does. With 1, the master starts with isPlayerTurn false and the opponent's loader running, while
// the other device starts with isPlayerTurn true and its own loader.
void SoccerGameManager::BeginGame(int playetToPlay) {
  IsGameStarted = true;
  Show(views.chatButton, true);
  Show(views.searchingPanel, false);
  CancelInvoke("WaitingForOpponent");
  if (engine::Animator* banner = views.dealAnimator.get()) banner->SetBool("show", false);
  // Nothing is aimed before the first turn: the dots show only once a pull asks for them.
  Show(trajectory, false);

  const engine::net::NetworkClient* client = Client();
  const engine::net::Player local = client ? client->localPlayer() : engine::net::Player();
  if (client && client->isMasterClient()) {
    player = local;
    isPlayerTurn = isPlayingPlayer = playetToPlay == 0;
    currentLoader = playetToPlay != 0 ? views.opponentLoader : views.playerLoader;
    playingPlayer = playetToPlay != 0 ? opponentPlayer : local;
    playerType = PlayerType::FIRSTPLAYER;
  } else {
    playerType = PlayerType::SECONDPLAYER;
    if (FakeShadowHandler* shadow = ballShadowHandler.get()) shadow->ReverseShadow();
    player = local;
    const engine::net::Player master = MasterPlayer();
    isPlayerTurn = isPlayingPlayer = playetToPlay == 1;
    playingPlayer = playetToPlay == 1 ? local : master;
    currentLoader = playetToPlay == 1 ? views.playerLoader : views.opponentLoader;
    opponentPlayer = master;
  }
  // The local player's score is on the left on both devices, whichever side of the pitch it plays.
  // ShowScores below writes through these two references, so they are set first.
  views.playerScoreView = views.leftScoreView;
  views.opponentScoreView = views.rightScoreView;

  if (GoalFreeze* freeze = freeze_.get()) freeze->ShowFreezeButton();
  EnableOrDisableFreezeButton();
  // Colours and indicators compare each disc's side with playerType, so they have to come after
  // the branches above have settled it.
  SetIndicatorColor();
  // The opponent's discs light up even on the device that kicks off; DelayedPlayerTurn switches to
  // its own discs when the turn really opens.
  ShowOppponentTurnIndicator();

  ShowOwner(views.playerCoin, true);
  ShowOwner(views.opponentCoin, true);
  SetText(views.playerNameView, player.nickName());
  SetText(views.playerNameGameOverView, player.nickName());
  SetText(views.opponentNameView, opponentPlayer.nickName());
  SetText(views.opponentNameGameOverView, opponentPlayer.nickName());
  ShowScores();

  SetOpponentImage();
  DeductBetCoins();
  // The clock is added here but not started: RoundBegin starts it on the device that gets the
  // turn.
  AddTunrManager();
  RollForRain();
  SetPlayerStrikerTexture();
}

void SoccerGameManager::PlayerTurn() {
  // The turn opens after the synching animation's time, not at once: the side that hands over
  // sends SyncPuck for the bodies shortly before it sends PlayerTurn.
  Invoke("DelayedPlayerTurn", PlayerAnimator::PLAYER_SYNCHING_ANIMATION_DURATION,
         [this] { DelayedPlayerTurn(); });
}

// ---------------------------------------------------------------------------------------------- turns

void SoccerGameManager::DelayedPlayerTurn() {
  // From here this device counts itself as the playing side, and NextPlayerTurn relies on that to
  // find who comes next.
  if (const engine::net::NetworkClient* client = Client()) playingPlayer = client->localPlayer();
  ShowPlayerTurnIndicator();
  // Tells both devices that the turn has been taken up, which lowers the waiting banner and
  // cancels the wait the other side armed when it passed the turn.
  SendAll("BeginNewRound");
  core::PlaySound(core::AudioManager::PLAY_PLAYER_TURN);
  RoundBegin();
}

void SoccerGameManager::RoundBegin() {
  isPlayerTurn = true;
  isPlayingPlayer = true;
  // Clearing this flag arms OnTurnTimeEnds again; while it is set, a clock that runs out is
  // ignored.
  isPlayerStriked = false;
  if (engine::net::TurnManager* clock = turnManager.get()) clock->BeginTurn();
  EnableOrDisableFreezeButton();
}

void SoccerGameManager::BeginNewRound() {
  if (engine::Animator* banner = views.dealAnimator.get()) banner->SetBool("show", false);
  // Lowering the banner is not enough: a wait still pending would raise it again in the middle of
  // the turn.
  CancelInvoke("WaitingForOpponent");
}

void SoccerGameManager::HideWaitingMessage() {
  BeginNewRound();
}

void SoccerGameManager::FinishTurn() {
  // The shot is taken, so the clock may run out while the bodies still slide without
  // OnTurnTimeEnds passing the turn as well.
  isPlayerStriked = true;
  // The wait is twice the usual one, so 10 seconds become 20, as the bodies have to come to rest
  // before the turn can pass. RoundComplete ends it with HideWaitingMessage.
  Invoke("WaitingForOpponent", 2.0 * OPPONENT_WAITING_TIME, [this] { WaitingForOpponent(); });
}

void SoccerGameManager::BeginWaitForOpponent() {
  Invoke("WaitingForOpponent", 2.0 * OPPONENT_WAITING_TIME, [this] { WaitingForOpponent(); });
}

void SoccerGameManager::WaitingForOpponent() {
  SetText(views.dealMessage, std::string(WAITING_MESSAGE));
  if (engine::Animator* banner = views.dealAnimator.get()) banner->SetBool("show", true);
}

void SoccerGameManager::RoundComplete() {
  // Looks again once a second until all bodies rest. Nothing below may run earlier, because
  // SynchPucks would send positions that are still changing.
  if (!PlayerStopDetector::AllStoppedMoving(pucks)) {
    Invoke("RoundComplete", 1.0, [this] { RoundComplete(); });
    return;
  }
  // The fields stand until the bodies have stopped, so they still act on a ball rolling towards
  // the goal.
  HideForceFields();
  SendAll("HideWaitingMessage");
  // Before the match has begun there is no turn to pass (a stray report of a shot cannot start one).
  if (isGameOver || !IsGameStarted) return;
  isPlayerTurn = false;
  isPlayingPlayer = false;
  EnableOrDisableFreezeButton();
  // isGoaled is set by the GoaledSoccer message while the shot runs; without a goal the turn
  // simply goes to the other side.
  if (!isGoaled) {
    NextPlayerTurn();
    return;
  }
  // The resting places go out before the reset, so both devices start the walk home from the same
  // picture.
  SynchPucks();
  SendAll("ResetPlayerPositions");
  // The turn is handed over 0.2 seconds after the walk home should end, so nobody shoots while the
  // discs are still being moved. The choice below reads goalPostType, since ResetPlayerPositions
  // clears isGoaled before this runs.
  Invoke("HandOverAfterGoal", PlayerAnimator::ANIMATE_PLAYER_DURATION + 0.2, [this] {
    // The side that conceded kicks off: after an own goal, that is the shooter.
    if (goalPostType == playerType) {
      if (const engine::net::NetworkClient* client = Client()) HandleOwnerShip(client->localPlayer());
    } else {
      HandleOwnerShip(opponentPlayer);
      ShowOppponentTurnIndicator();
    }
  });
}

void SoccerGameManager::NextPlayerTurn() {
  SynchPucks();
  const engine::net::Player master = MasterPlayer();
  // On the device whose turn ends, playingPlayer is itself. If that is the master, the next player
  // is opponentPlayer; if it is the second player, the next is the master. Either way the turn
  // goes across.
  const engine::net::Player next = playingPlayer == master ? opponentPlayer : master;
  HandleOwnerShip(next);
  if (engine::net::NetworkView* view = view_.get()) {
    // The number sent is that of the player whose turn has just ended, not of the next one;
    // UpdateLoader reads it that way.
    view->Rpc("UpdateLoader", RpcTarget::kAll, LocalActorNumber());
  }
  // Ended by BeginNewRound, which the other device sends when it takes the turn up.
  Invoke("WaitingForOpponent", OPPONENT_WAITING_TIME, [this] { WaitingForOpponent(); });
  ShowOppponentTurnIndicator();
}

void SoccerGameManager::SynchPucks() {
  for (const core::Puck& puck : pucks) {
    engine::net::NetworkView* view = puck.netView.get();
    if (!view) continue;
    const engine::Transform& body = view->transform();
    const glm::vec3 position = body.position();
    // The test is on the body's centre, so a ball that merely overlaps the line still counts as on
    // the pitch.
    const bool offThePitch = position.z < -PITCH_HALF_LENGTH || position.x > PITCH_HALF_WIDTH ||
                             position.x < -PITCH_HALF_WIDTH || position.z > PITCH_HALF_LENGTH;
    if (puck.isSoccerBall && offThePitch) {
      // A ball that has left the pitch is moved, so this device needs the message too. Other
      // bodies already lie where this device has them, and the message goes just to the others.
      view->Rpc("SyncPuck", RpcTarget::kAll, BallSpot(), body.rotation(), true);
    } else {
      view->Rpc("SyncPuck", RpcTarget::kOthers, position, body.rotation(), false);
    }
  }
}

glm::vec3 SoccerGameManager::BallSpot() const {
  // A ball set down on a disc that stands on the centre spot rests on top of it (or inside it), where no
  // disc can reach it: it goes to the nearest spot beside the discs instead.
  std::vector<core::Disc> discs;
  for (const core::Puck& puck : pucks) {
    const engine::Rigidbody* body = puck.body.get();
    // The ball itself is left out, as it is the body being placed and must not block a spot.
    if (puck.isSoccerBall || !body) continue;
    const glm::vec3 at = body->transform().position();
    discs.push_back({{at.x, at.z}, pitch::kDiscRadius});
  }
  // The limits for the ball's centre are drawn in by its radius, so the whole ball stays on the
  // pitch: a half width of 5 and a radius of 0.3 would leave 4.7.
  const core::Area inside{{PITCH_HALF_WIDTH - pitch::kBallRadius, PITCH_HALF_LENGTH - pitch::kBallRadius}};
  // If no free spot is found the ball goes to the centre after all. The search works in the plane,
  // so the second coordinate is the pitch's z and goes back there in the result.
  const glm::vec2 spot =
      core::NearestFreeSpot({0.0f, 0.0f}, pitch::kBallRadius, discs, inside).value_or(glm::vec2(0.0f));
  return {spot.x, soccerYPosition, spot.y};
}

void SoccerGameManager::HandleOwnerShip(const engine::net::Player& next) {
  // The dots change hands before the turn is given, so the next player already owns them when it
  // starts to aim.
  ChangeOwnerShip(next);
  playingPlayer = next;
  if (engine::net::NetworkView* view = view_.get()) view->RpcTo("PlayerTurn", next);
}

void SoccerGameManager::ChangeOwnerShip(const engine::net::Player& next) {
  engine::GameObject* holder = trajectory.get();
  // No dots or no valid player means nothing to hand over; the turn itself is not affected.
  if (!holder || !next) return;
  for (engine::Transform* child : holder->transform().children()) {
    if (auto* view = child->gameObject().GetComponent<engine::net::NetworkView>()) {
      // Dots the player already owns are skipped, which spares a transfer when the same player
      // keeps the turn, as after an own goal.
      if (view->ownerActorNr() != next.actorNumber()) view->TransferOwnership(next);
    }
  }
}

void SoccerGameManager::UpdateLoader(int currentPlayer) {
  // The old bar is refilled before the reference moves on; afterwards Update no longer touches it
  // and it would stay part empty.
  if (engine::Image* loader = currentLoader.get()) loader->fillAmount = 1.0f;
  // currentPlayer has just finished. If player 1 ended its turn, device 1 now runs the opponent's
  // bar and device 2 its own.
  currentLoader = currentPlayer == LocalActorNumber() ? views.opponentLoader : views.playerLoader;
}

void SoccerGameManager::AddTunrManager() {
  // A second call keeps the clock that is there, so a match never runs two of them through this
  // method.
  if (turnManager) return;
  if (const core::LevelManager* settings = core::LevelManager::instance) TURN_DELAY = settings->turnTime;
  auto& clock = gameObject().AddComponent<engine::net::TurnManager>();
  clock.turnDuration = TURN_DELAY;
  turnManager = &clock;
}

void SoccerGameManager::OnTurnTimeEnds(int /*turn*/) {
  // After game over the clock is no longer the match's.
  if (!turnManager || isPlayerStriked) return;
  isPlayerTurn = false;
  isPlayingPlayer = false;
  // Marks the turn as used up, so a further time-out is ignored until RoundBegin. The turn then
  // passes through RoundComplete, just as after a shot.
  isPlayerStriked = true;
  HidePlayerTurnIndicator();
  HideForceFields();
  RoundComplete();
}

void SoccerGameManager::SetIndicators(bool localSide, bool shown) {
  for (const core::Puck& puck : pucks) {
    engine::GameObject* indicator = puck.indicator.get();
    // The ball has no side and is skipped here, as is a body without an indicator.
    if (!indicator || !puck.playerType) continue;
    // The comparison picks one side: with localSide false it holds for discs whose side differs
    // from playerType, and the others keep the state they had.
    if ((*puck.playerType == playerType) == localSide) indicator->SetActive(shown);
  }
}

void SoccerGameManager::ShowPlayerTurnIndicator() {
  SetIndicators(true, true);
  SetIndicators(false, false);
}

void SoccerGameManager::ShowOppponentTurnIndicator() {
  // The local side's indicators are left as they are. OnTurnTimeEnds therefore hides both sides
  // before it passes the turn.
  SetIndicators(false, true);
}

void SoccerGameManager::HidePlayerTurnIndicator() {
  SetIndicators(true, false);
  SetIndicators(false, false);
}

void SoccerGameManager::SetIndicatorColor() {
  for (const core::Puck& puck : pucks) {
    engine::GameObject* indicator = puck.indicator.get();
    if (!indicator || !puck.playerType || *puck.playerType == playerType) continue;
    if (auto* sprite = indicator->GetComponent<engine::SpriteRenderer>())
      sprite->color = oppponentIndicatorColor;
  }
}

// ---------------------------------------------------------------------------------------------- goals

void SoccerGameManager::Goaled(PlayerType side) {
  // Noted before the turn check because RoundComplete needs it to decide who kicks off after the
  // goal.
  goalPostType = side;
  // Only the device that runs the turn decides a goal; the other follows its report.
  if (!isPlayingPlayer) return;
  engine::net::NetworkView* view = view_.get();
  if (!view) return;
  // The ball in one's own goal is the opponent's goal.
  const int scorer = side == playerType ? opponentPlayer.actorNumber() : LocalActorNumber();
  // The score is not changed here but in GoaledSoccer, which both devices run with the same
  // scorer, so the two tallies stay equal.
  view->Rpc("GoaledSoccer", RpcTarget::kAll, scorer);
}

void SoccerGameManager::GoaledSoccer(int actorNumber) {
  isGoaled = true;
  if (engine::Animator* banner = views.foulAnimator.get()) banner->SetTrigger("foul");
  core::PlaySound(core::AudioManager::PLAY_GOALED);
  core::PlaySound(core::AudioManager::PLAY_WHISTLE_SLOW);
  const int local = LocalActorNumber();
  // The message names the scorer. For actor 1, device 1 raises playerScore and device 2 raises
  // opponentScore.
  if (actorNumber == local) {
    ++playerScore;
  } else {
    ++opponentScore;
  }
  ShowScores();
  const int winning = WinningScore();
  if (playerScore >= winning) {
    GameOver(local);
  } else if (opponentScore >= winning) {
    const engine::net::NetworkClient* client = Client();
    const bool master = client && client->isMasterClient();
    // GameOver expects the winner's actor number. Seen from the master, that is opponentPlayer;
    // seen from the other device, it is the master.
    GameOver(master ? opponentPlayer.actorNumber() : MasterPlayer().actorNumber());
  }
}

void SoccerGameManager::ShowScores() {
  SetText(views.playerScoreView, std::to_string(playerScore));
  SetText(views.opponentScoreView, std::to_string(opponentScore));
}

void SoccerGameManager::ResetPlayerPositions() {
  isGoaled = false;
  for (std::size_t i = 0; i < pucks.size(); ++i) {
    engine::Rigidbody* body = pucks[i].body.get();
    if (!body) continue;
    auto* animator = body->gameObject().GetComponent<PlayerAnimator>();
    if (!animator) continue;
    // The last entry is the ball, which goes to the centre spot and has no placement of its own.
    if (i + 1 == pucks.size()) {
      animator->AnimatePlayer({0.0f, soccerYPosition, 0.0f});
      continue;
    }
    const engine::GameObject* home = i < puckPositions.size() ? puckPositions[i].coin.get() : nullptr;
    if (!home) continue;
    const glm::vec3 target = home->transform().position();
    // A disc keeps its present height and takes just x and z from its placement, whose own height
    // may differ.
    animator->AnimatePlayer({target.x, body->transform().position().y, target.z});
  }
}

int SoccerGameManager::WinningScore() const {
  // Half the rounds, a half rounded to the even neighbour: 3 gives 2, 5 gives 2, 7 gives 4.
  const int half = noOfRounds / 2;
  if (noOfRounds % 2 == 0) return half;
  // Integer division has dropped the half: 7 rounds give 3, which is odd and goes up to 4, while 5
  // rounds give 2, which is even and stays.
  return half % 2 == 0 ? half : half + 1;
}

// ----------------------------------------------------------------------------- end of the match, money

void SoccerGameManager::GameOver(int playerId) {
  // A second call, say when the opponent leaves after the result, must not pay the reward or add
  // the experience again.
  if (isGameOver) return;
  const int winner = std::max(playerScore, opponentScore);
  const int loser = std::min(playerScore, opponentScore);
  SetText(views.winnerGameOverScore, std::to_string(winner));
  SetText(views.loserGameOverScore, std::to_string(loser));
  for (const engine::Ref<engine::RectTransform>* frame :
       {&views.leftMask, &views.leftImage, &views.leftProfileImage, &views.rightProfileImage,
        &views.rightMask, &views.rightImage, &views.rightleftOverlay}) {
    if (engine::RectTransform* rect = frame->get())
      rect->SetSizeDelta({AVATAR_FRAME_SIZE, AVATAR_FRAME_SIZE});
  }
  ShowOwner(views.playerNameGameOverView, true);
  ShowOwner(views.opponentNameGameOverView, true);
  ShowOwner(views.playerNameView, false);
  ShowOwner(views.opponentNameView, false);
  Show(views.gameOverPanel, true);

  // From here RoundComplete passes no more turns, even if one of its repeats is still pending.
  isGameOver = true;
  // Settled before ShowResult and the reward below; GoBackToMenu reads it again later.
  IsPlayerWon = playerId == LocalActorNumber();
  // No shot is left to stop: a field that stands (the opponent left mid-turn) breaks now.
  EnableOrDisableFreezeButton();
  HideForceFields();
  if (MatchEndPanel* end = end_.get()) end->ShowResult(IsPlayerWon, opponentLeft);
  Show(views.gameOverParticle, true);

  core::LeaderBoardManager* progression = core::LeaderBoardManager::instance;
  int xp = 0;
  if (IsPlayerWon) {
    core::PlaySound(core::AudioManager::PLAY_WHISTLE);
    core::PlaySound(core::AudioManager::GAME_OVER);
    core::PlaySound(core::AudioManager::PLAY_BACKGROUND);
    if (GameOverAnimator* avatar = views.leftAvatar.get()) avatar->AnimateWinner();
    if (GameOverAnimator* avatar = views.rightAvatar.get()) avatar->AnimateLooser();
    RewardPlayer(purse::WinReward(purse::StakeOfTheMatch()));
    if (progression) xp = progression->WIN_MATCH_XP;
  } else {
    core::PlaySound(core::AudioManager::GAME_OVER);
    if (GameOverAnimator* avatar = views.rightAvatar.get()) avatar->AnimateWinner();
    if (GameOverAnimator* avatar = views.leftAvatar.get()) avatar->AnimateLooser();
    if (progression) xp = progression->LOST_MATCH_XP;
  }
  if (progression) progression->UpdatePlayerPoints(xp);

  // Without the clock, Update leaves the bar alone and OnTurnTimeEnds returns at once, so the full
  // bar set next stays full.
  turnManager = nullptr;
  if (engine::Image* loader = currentLoader.get()) loader->fillAmount = 1.0f;
}

void SoccerGameManager::DeductBetCoins() {
  // Set before the balance is known, because RewardPlayer hands this flag to PaysWin.
  deductedCoins = true;
  const int stake = purse::StakeOfTheMatch();
  // A balance below the stake takes nothing, yet the match is played and a win still pays.
  const std::optional<int32_t> balance = purse::TakeStake(device().prefs(), stake);
  if (!balance) return;
  // Recorded only when the stake was really taken, so it can be told apart from a match played on
  // too small a balance.
  takenBet = stake;
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance)
    progression->UpdatePlayerCoins(*balance);
}

void SoccerGameManager::RewardPlayer(int coins) {
  const core::LevelManager* settings = core::LevelManager::instance;
  // wonCoins stays untouched when nothing is paid, so it tells what was really won.
  if (!settings || !purse::PaysWin(deductedCoins, settings->gameMode)) return;
  wonCoins = coins;
  const int32_t balance = purse::PayWin(device().prefs(), coins);
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance)
    progression->UpdatePlayerCoins(balance);
}

void SoccerGameManager::OnHomeClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  core::StopSound(core::AudioManager::GAME_OVER);
  // The service may keep the player as inactive for the room's player time-to-live.
  if (engine::net::NetworkClient* client = Client(); client && client->inRoom()) client->LeaveRoom(true);
  GoBackToMenu();
}

void SoccerGameManager::GoBackToMenu() {
  if (isGameOver && IsPlayerWon) {
    if (core::LevelManager* settings = core::LevelManager::instance) settings->showRateUs();
  }
  core::StopSound(core::AudioManager::PLAY_TICK);
  core::StopSound(core::AudioManager::PLAY_CROWD);
  core::StopSound(core::AudioManager::PLAY_WHISTLE);
  core::LeaveForMenu(device());
}

void SoccerGameManager::CurtainClosed() {
  // This and the next three calls are passed on to the end panel, and do nothing if it is gone.
  if (MatchEndPanel* end = end_.get()) end->CurtainClosed();
}

void SoccerGameManager::OnDoubleCoinsClicked() {
  if (MatchEndPanel* end = end_.get()) end->OnDoubleCoinsClicked();
}

void SoccerGameManager::showDoubledCoins(int32_t xp) {
  if (MatchEndPanel* end = end_.get()) end->showDoubledCoins(xp);
}

void SoccerGameManager::showCoinRewardPanel(int32_t coins, int32_t xp) {
  if (MatchEndPanel* end = end_.get()) end->showCoinRewardPanel(coins, xp);
}

bool SoccerGameManager::IsChatPannelOpen() const {
  const auto* chat = gameObject().GetComponent<MatchChat>();
  return chat && chat->IsChatPannelOpen();
}

bool SoccerGameManager::IsDialogOpen() const {
  const auto* quit = gameObject().GetComponent<MatchQuitDialog>();
  // Either the chat or the quit dialog counts as open; a missing component counts as closed.
  return IsChatPannelOpen() || (quit && quit->IsOpen());
}

void SoccerGameManager::PlayOffline() {
  core::StopSound(core::AudioManager::PLAY_TICK);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  device().LoadScene(OFFLINE_SCENE);
}

// ---------------------------------------------------------------------------- names, pictures, badges

void SoccerGameManager::SetPlayerImage() {
  engine::Image* image = views.playerImageView.get();
  if (!image) return;
  // The avatar chosen in the settings wins; the picture reference of the local player is used when
  // there is none.
  if (const core::LevelManager* settings = core::LevelManager::instance; settings && settings->playerAvatar) {
    image->sprite = settings->playerAvatar;
    return;
  }
  if (const engine::net::NetworkClient* client = Client()) setProfilePicture(client->localPlayer(), *image);
}

void SoccerGameManager::SetOpponentImage() {
  engine::Image* image = views.opponentImageView.get();
  if (!image) return;
  // The image is shown before its picture is known, so whatever sprite it already has stays
  // visible if the reference turns out unusable.
  image->gameObject().SetActive(true);
  setProfilePicture(opponentPlayer, *image);
}

void SoccerGameManager::setProfilePicture(const engine::net::Player& who, engine::Image& image) {
  // The property has two forms: the EMPTY_PICTURE marker, a colon and an index into views.avatars,
  // or a social-network user id. The marker followed by ":3" shows avatar 3.
  std::string pic = who.GetText(PIC_PROPERTY);
  // Before this device has entered a room its own picture reference is still the profile's.
  if (pic.empty() && who.isLocal()) {
    pic = std::string(EMPTY_PICTURE) + ":" +
          std::to_string(core::profile::GetInt(device().prefs(), core::profile::AVATAR));
  }
  if (pic.empty()) return;
  if (pic.find(EMPTY_PICTURE) == std::string::npos) {
    // A social-network user id: its photo, through the graph (which holds the id to the graph's form, so
    // a peer's property cannot reach another address) and the image download.
    auto* network = device().GetSubsystem<engine::social::SocialNetwork>();
    if (!network || !network->IsInitialized()) return;
    engine::Device& dev = device();
    // The answer comes later, when the image or this manager may be gone. So the callback holds a
    // checked reference to the image and the device, not this.
    network->API(
        "/" + pic + "/picture?type=square&width=100&height=100&redirect=false",
        engine::social::HttpMethod::Get,
        [&dev, target = engine::Ref<engine::Image>(&image)](const engine::social::GraphResult& result) {
          // Each level of the answer is checked for presence and type before it is read, as a
          // reply of another shape must leave the picture unchanged.
          const auto& answer = result.resultDictionary;
          if (!result.ok() || !target || !answer.is_object() || !answer.contains("data") ||
              !answer["data"].is_object() || !answer["data"].contains("url") ||
              !answer["data"]["url"].is_string())
            return;
          engine::web::WebClient::Ensure(dev).DownloadTexture(
              answer["data"]["url"].get<std::string>(), [target](std::shared_ptr<engine::Texture> texture) {
                engine::Image* shown = target.get();
                if (!shown || !texture) return;
                shown->sprite = engine::DiscSprite(*texture);
                shown->gameObject().SetActive(true);
              });
        });
    return;
  }
  const std::size_t colon = pic.find(':');
  if (colon == std::string::npos) return;
  // A peer's property is outside input: anything but a plain index leaves the picture as it was.
  int index = -1;
  const char* first = pic.data() + colon + 1;
  const char* last = pic.data() + pic.size();
  // The whole rest of the text must be a number: "3x" stops before the end and is refused, an
  // empty text fails, and a number too big for an int gives an error. "-1" does parse and is
  // caught by the range check below.
  const auto [end, error] = std::from_chars(first, last, index);
  if (error != std::errc() || end != last || first == last) return;
  if (index < 0 || static_cast<std::size_t>(index) >= views.avatars.size()) return;
  image.sprite = views.avatars[static_cast<std::size_t>(index)];
  image.gameObject().SetActive(true);
}

void SoccerGameManager::SetPlayerStrikerTexture() {
  if (strikerTextures.empty()) return;
  const int local = core::profile::GetInt(device().prefs(), core::profile::STRIKER);
  const std::int64_t property = opponentPlayer.GetInt(trajectoryScript::STRIKER_PROPERTY, 0);
  // The range is checked on the 64-bit value before it is narrowed to int; otherwise a huge number
  // from the other device could wrap round to some other index.
  const int opponent = property < 0 || property > 1000000 ? 0 : static_cast<int>(property);
  const auto design = [this](int index) {
    return strikerTextures[static_cast<std::size_t>(DesignIndexOrDefault(index, strikerTextures.size()))];
  };
  if (engine::Image* badge = views.playerCoin.get()) badge->sprite = WholeSprite(design(local));
  // The opponent's design goes through OpponentDesignIndex and then the default rule, as in
  // StrikerTextureFor, so badge and discs show the same one.
  if (engine::Image* badge = views.opponentCoin.get())
    badge->sprite = WholeSprite(design(OpponentDesignIndex(opponent, local)));
}

// ------------------------------------------------------------------------------------------- ambience

void SoccerGameManager::PlayWhistle() {
  if (MatchAmbience* ambience = ambience_.get()) ambience->PlayWhistle();
}

void SoccerGameManager::BlowWhistle() {
  if (MatchAmbience* ambience = ambience_.get()) ambience->BlowWhistle();
}

void SoccerGameManager::PlayClap() {
  if (MatchAmbience* ambience = ambience_.get()) ambience->PlayClap();
}

void SoccerGameManager::RollForRain() {
  // The ambience component does the work; the particle object is handed over because it belongs to
  // this manager's views.
  if (MatchAmbience* ambience = ambience_.get()) ambience->RollForRain(views.rainParticle);
}

void SoccerGameManager::Rain() {
  if (MatchAmbience* ambience = ambience_.get()) ambience->Rain(views.rainParticle);
}

void SoccerGameManager::StopRain() {
  if (MatchAmbience* ambience = ambience_.get()) ambience->StopRain(views.rainParticle);
}

void SoccerGameManager::HideForceFields() {
  if (GoalFreeze* freeze = freeze_.get()) freeze->HideForceFields();
}

void SoccerGameManager::EnableOrDisableFreezeButton() {
  if (GoalFreeze* freeze = freeze_.get()) freeze->EnableOrDisableFreezeButton();
}

std::shared_ptr<engine::Texture> SoccerGameManager::StrikerTextureFor(PlayerType side, int localIndex,
                                                                      int opponentIndex) {
  if (strikerTextures.empty()) return nullptr;
  // localIndex is the local player's own design on either device. It is also passed for the
  // opponent's discs, whose design is chosen with both numbers in view.
  const int wanted = side == playerType ? localIndex : OpponentDesignIndex(opponentIndex, localIndex);
  const int index = DesignIndexOrDefault(wanted, strikerTextures.size());
  const std::shared_ptr<engine::Texture>& design = strikerTextures[static_cast<std::size_t>(index)];
  // An empty design is returned as it is, before HalfTurn below would dereference it.
  if (!design || playerType != PlayerType::FIRSTPLAYER) return design;
  // The first player looks at the pitch from the other end than the designs are laid for.
  std::shared_ptr<engine::Texture>& turned = turnedTextures_[index];
  if (!turned) turned = HalfTurn(*design);
  return turned;
}

}  // namespace match
