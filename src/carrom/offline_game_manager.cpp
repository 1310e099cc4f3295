/*
 * Runs a carrom match in which two sides take turns on one board, from laying out the pucks to
 * showing the winner. A turn opens with PlayerTurn and ends in RoundComplete, which Update calls
 * itself when the clock runs out on a striker that has not been shot. RoundComplete hands a
 * snapshot of the match to the rules and applies their verdict to scores, pucks and views, after
 * which the same side goes on, the turn passes or GameOver ends the match. The methods share
 * playingPlayer, the pucks in play and the pocket reports in goaledColors, which pile up until a
 * shot is judged.
 */
#include "carrom/offline_game_manager.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "carrom/offline_striker_animator.h"
#include "carrom/puck_animator.h"
#include "carrom/striker_mover.h"
#include "core/audio_manager.h"
#include "core/free_spot.h"
#include "core/leave_for_menu.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "core/scene_views.h"
#include "core/share_manager.h"
#include "core/share_texts.h"

namespace carrom {

using core::SetText;
using core::Show;
namespace {

constexpr glm::vec3 kBoardCentre{0.0f, 0.0f, 0.0f};

void Tint(const engine::Ref<engine::SpriteRenderer>& renderer, const engine::Color& color) {
  if (engine::SpriteRenderer* r = renderer.get()) r->color = color;
}

}  // namespace

// Returns the design with its pixelsPerUnit changed so that it is as wide in the world as the
// current sprite. A current sprite of 200 pixels at 100 per unit is 2 units wide, so a design of
// 300 pixels gets 300 / 2 = 150 per unit. Height follows the design's own proportions. With a
// missing sprite or no usable width the design comes back unchanged.
engine::Sprite SameSizeAs(engine::Sprite design, const engine::Sprite& current) {
  if (!design || !current || current.pixelsPerUnit <= 0) return design;
  const float width = current.size().x / current.pixelsPerUnit;
  if (width > 0) design.pixelsPerUnit = design.size().x / width;
  return design;
}

// ---------------------------------------------------------------------------------------------- creation

void OfflineGameManager::Awake() {
  Instance = this;
  if (engine::GameObject* down = strikerMoverDown.get()) {
    downStrikerMover = down->GetComponent<StrikerMover>();
    strikerMoverDownRender = down->GetComponent<engine::SpriteRenderer>();
    strikerMoverDownCollider = down->GetComponent<engine::CircleCollider2D>();
  }
  if (engine::GameObject* up = strikerMoverUp.get()) {
    upStrikerMover = up->GetComponent<StrikerMover>();
    strikerMoverUpRender = up->GetComponent<engine::SpriteRenderer>();
    strikerMoverUpCollider = up->GetComponent<engine::CircleCollider2D>();
  }
  // One placement is set aside for the queen and the rest are split between the two colours: 19
  // placements give (19 - 1) / 2 = 9. The cast to int comes before the subtraction, so an empty
  // list gives 0 instead of wrapping round as an unsigned size.
  winscore = (static_cast<int>(puckPositions.size()) - 1) / 2;
  goaledColors.clear();
}

void OfflineGameManager::OnDestroy() {
  OfflineGameManager*& slot = Instance.GetFor(device());
  // The slot is cleared only while it still holds this object; a manager that has registered
  // itself since then keeps its place.
  if (slot == this) slot = nullptr;
}

void OfflineGameManager::Start() {
  LayOutBoard();

  // Both strikers show the equipped design; the sliders wear it too.
  const core::LevelManager* settings = core::LevelManager::instance;
  // The strikers of the match settings come first, and the scene's own strikerSprites serve when
  // there are no settings or their list is empty.
  const std::vector<engine::Sprite>& catalogue =
      settings && !settings->strikers.empty() ? settings->strikers : strikerSprites;
  int index = core::profile::GetInt(device().prefs(), core::profile::STRIKER);
  // The saved index may not fit the catalogue in use, so one out of range falls back to 0. With an
  // empty catalogue it is 0 as well, which is why the sprite assignment below also tests for
  // emptiness.
  if (index < 0 || static_cast<std::size_t>(index) >= catalogue.size()) index = 0;
  for (const engine::Ref<engine::GameObject>& striker : {playerStriker, opponentStriker}) {
    engine::GameObject* s = striker.get();
    if (!s) continue;
    if (auto* sprite = s->GetComponent<engine::SpriteRenderer>(); sprite && !catalogue.empty())
      sprite->sprite = SameSizeAs(catalogue[static_cast<std::size_t>(index)], sprite->sprite);
    if (auto* collider = s->GetComponent<engine::CircleCollider2D>()) collider->enabled = true;
  }
  if (StrikerMover* down = downStrikerMover.get()) down->SetStriker(playerStriker.get(), index);
  if (StrikerMover* up = upStrikerMover.get()) up->SetStriker(opponentStriker.get(), index);

  player.emplace(Color::WHITE);
  opponentPlayer.emplace(Color::BLACK);
  // playingPlayer points into the optional itself. UpdateScoreView and GameOver tell the sides
  // apart by address, so they must be given these two objects and not copies, and emplacing a side
  // again during a match would disturb that.
  playingPlayer = &*player;
  if (engine::Image* badge = playerCoin.get()) {
    badge->sprite = whiteCoin;
    badge->gameObject().SetActive(true);
  }
  if (engine::Image* badge = opponentCoin.get()) {
    badge->sprite = blackCoin;
    badge->gameObject().SetActive(true);
  }
  currentLoader = playerLoader;
  SetText(playerNameView, PLAYER_NAME);
  SetText(opponentNameView, OPPONENT_NAME);
  Show(movementPadBottom, true);
  PlayerTurn();
  core::PlaySound(core::AudioManager::PLAY_PLAYER_TURN);
}

// The scene's coins serve as templates here: the name selects what to instantiate and the position
// says where. Placements without a coin are skipped.
void OfflineGameManager::LayOutBoard() {
  for (const core::CarromCoin& placement : puckPositions) {
    const engine::GameObject* templ = placement.coin.get();
    if (!templ) continue;
    Spawn(templ->name, templ->transform().position());
  }
}

// Creates a puck and enters it in pucks, which makes it part of the board the rules see. The
// returned pointer leads into that list, so use it before anything is added or removed. It is null
// when the template could not be instantiated, and the entry's puckcolor is null when the object
// has no PuckColor.
core::Puck* OfflineGameManager::Spawn(const std::string& templateName, const glm::vec3& at) {
  engine::GameObject* object = device().Instantiate(templateName, at);
  if (!object) return nullptr;
  core::Puck entry;
  entry.puckBody = object->GetComponent<engine::Rigidbody2D>();
  entry.puckcolor = object->GetComponent<PuckColor>();
  pucks.push_back(entry);
  return &pucks.back();
}

// ------------------------------------------------------------------------------------------------ turns

OfflineStrikerAnimator* OfflineGameManager::PlayingStrikerAnimator() const {
  return IsPlayerOnePlaying() ? playerStrikerAnimator.get() : opponentStrikerAnimator.get();
}

StrikerMover* OfflineGameManager::PlayingSlider() const {
  return IsPlayerOnePlaying() ? downStrikerMover.get() : upStrikerMover.get();
}

glm::vec3 OfflineGameManager::PlayingSliderPosition() const {
  const engine::GameObject* slider = IsPlayerOnePlaying() ? strikerMoverDown.get() : strikerMoverUp.get();
  return slider ? slider->transform().position() : kBoardCentre;
}

OfflineGameManager::OfflinePlayer& OfflineGameManager::OtherPlayer() {
  return IsPlayerOnePlaying() ? *opponentPlayer : *player;
}

// Switches the look and the touch of one slider together: handle and strip take the same tint, and
// the handle's collider decides whether it can be grabbed.
void OfflineGameManager::SetSliderEnabled(bool bottom, bool on) {
  const engine::Color& color = on ? enabledColor : disabledColor;
  Tint(bottom ? strikerMoverDownRender : strikerMoverUpRender, color);
  Tint(bottom ? strikerStripDownRender : strikerStripUpRender, color);
  if (engine::CircleCollider2D* collider = (bottom ? strikerMoverDownCollider : strikerMoverUpCollider).get())
    collider->enabled = on;
}

// Opens the turn of the side that is playing now, so playingPlayer has to be set before the call,
// as Start and NextPlayerTurn do.
void OfflineGameManager::PlayerTurn() {
  SetSliderEnabled(IsPlayerOnePlaying(), true);
  if (OfflineStrikerAnimator* animator = PlayingStrikerAnimator()) animator->MoveStrikerIn();
  core::PlaySound(core::AudioManager::PLAY_PLAYER_TURN);
  RoundBegin();
}

void OfflineGameManager::RoundBegin() {
  strikedAnyPucks = false;
  timesUp = false;
  startTime = std::floor(static_cast<float>(time().time));
}

void OfflineGameManager::Update() {
  const core::LevelManager* settings = core::LevelManager::instance;
  const float turnTime = settings && settings->turnTime > 0 ? settings->turnTime : 30.0f;
  // The share of the turn that is left. With a turnTime of 30 and a startTime of 12, a fixedTime
  // of 27 gives 1 - 15 / 30 = 0.5, and past 42 the value falls below zero. The absolute value
  // keeps the result from exceeding 1 when fixedTime lies a little before startTime.
  fillAmount = 1.0f - std::abs(startTime - static_cast<float>(time().fixedTime)) / turnTime;
  engine::Image* loader = currentLoader.get();
  // timesUp lets the clock fire once per turn, until RoundBegin clears it. GameOver drops the
  // loader, which stops the clock for good.
  if (timesUp || !loader) return;
  if (fillAmount >= 0) {
    loader->fillAmount = fillAmount;
    return;
  }
  loader->fillAmount = 0;
  // The clock ends only a turn that is waiting for its shot: a shot in motion is judged when it settles,
  // and a turn already judged is about to pass. Judging twice would pass the turn twice.
  if (isGameOver || !isPlayerTurn) return;
  // Both flags are set before the judging, because RoundComplete may call RoundBegin for the same
  // side, and that has to find timesUp set in order to clear it for the new turn.
  timesUp = true;
  isPlayerTurn = false;  // nobody shoots the striker on its way out
  RoundComplete(0);
}

void OfflineGameManager::ScheduleNextTurn(float delay) {
  // The call is scheduled under a name so that GameOver can cancel it.
  Invoke(std::string(NEXT_TURN), delay, [this] { NextPlayerTurn(); });
}

// Passes the turn. The slider, the striker's exit and the recentring all belong to the side that
// is leaving, so they come before playingPlayer is switched; PlayerTurn then works for the new
// side.
void OfflineGameManager::NextPlayerTurn() {
  const bool bottom = IsPlayerOnePlaying();
  // The gate opens again when the next striker has arrived.
  isPlayerTurn = false;
  SetSliderEnabled(bottom, false);
  strikedAnyPucks = false;
  if (OfflineStrikerAnimator* animator = PlayingStrikerAnimator()) animator->MoveStrikerOut();
  if (StrikerMover* slider = PlayingSlider()) slider->AnimateStrikerHandlerToCenter();
  playingPlayer = &OtherPlayer();
  PlayerTurn();
  if (engine::Image* loader = currentLoader.get()) {
    // The loader of the side that just played is left full, and only then does the clock move to
    // the other side's loader.
    loader->fillAmount = 1;
    currentLoader = IsPlayerOnePlaying() ? playerLoader : opponentLoader;
  }
}

// ---------------------------------------------------------------------------------------------- judging

void OfflineGameManager::GoaledColor(GoaledPuck report) {
  goaledColors.push_back(std::move(report));
}

// Entries whose PuckColor is gone are passed over. A queen in a pocket still counts until
// DestroyPuck removes its entry.
bool OfflineGameManager::QueenOnBoard() const {
  return std::any_of(pucks.begin(), pucks.end(), [](const core::Puck& p) {
    const PuckColor* colour = p.puckcolor.get();
    return colour && colour->suit == Color::RED;
  });
}

// Gathers what the rules need into plain values and changes nothing, so a verdict can be worked
// out before the board is touched.
rules::Shot OfflineGameManager::ShotAtRest(float delay) const {
  rules::Shot shot;
  const bool one = IsPlayerOnePlaying();
  const OfflinePlayer& playing = *playingPlayer;
  const OfflinePlayer& other = one ? *opponentPlayer : *player;
  shot.playing = {playing.color, playing.score, playing.playerPutQueen};
  shot.other = {other.color, other.score, other.playerPutQueen};
  shot.playingIsPlayerOne = one;
  for (const core::Puck& p : pucks) {
    if (const PuckColor* colour = p.puckcolor.get()) shot.board.push_back(colour->suit);
  }
  // Reports whose object no longer exists are passed on too, marked as such: the verdict's fates
  // are matched to goaledColors by index, and leaving one out would shift the rest.
  for (const GoaledPuck& report : goaledColors)
    shot.pocketed.push_back({report.color, report.puckObject.get() != nullptr});
  shot.queenAcquired = queenAcquired;
  shot.queenToken = queenPuck.get() != nullptr;
  shot.winscore = winscore;
  shot.delay = delay;
  return shot;
}

// Judges the shot as it stands and writes only the foul text. Scores, pucks and reports stay as
// they are, so RoundComplete can still judge the same shot. The delay merely fills its field,
// since Judge is not given it.
Foul OfflineGameManager::IsFoul() {
  const rules::Shot shot = ShotAtRest(NEXT_TURN_DELAY);
  rules::Judgement judgement =
      rules::Judge(shot.playing.color, shot.board, shot.pocketed, shot.queenAcquired);
  SetText(foulDetail, judgement.text);
  return std::move(judgement.foul);
}

// Judges the shot once and then carries the verdict out step by step. The whole verdict is taken
// before the first change, because respawning the queen, settling scores and destroying pucks all
// alter what ShotAtRest reads. Without a playing side, before Start has run, it does nothing.
void OfflineGameManager::RoundComplete(float delay) {
  if (!playingPlayer) return;
  ++judgedShots;
  const rules::Verdict verdict = rules::JudgeShot(ShotAtRest(delay));
  OfflinePlayer& playing = *playingPlayer;
  OfflinePlayer& other = OtherPlayer();
  const auto settle = [](OfflinePlayer& side, const rules::Side& after) {
    side.score = after.score;
    side.playerPutQueen = after.playerPutQueen;
  };

  SetText(foulDetail, verdict.judgement.text);
  if (verdict.judgement.foul.isFoul) {
    core::PlaySound(core::AudioManager::PLAY_FOUL);
    if (engine::Animator* animator = foulAnimator.get()) animator->SetTrigger("foul");
  }
  if (verdict.queenBackFirst) RespawnQueen();
  if (verdict.pocketedClean) strikedAnyPucks = true;
  settle(playing, verdict.playing);
  settle(other, verdict.other);
  queenAcquired = verdict.queenAcquired;

  // DestroyPuck erases from pucks, not from goaledColors, so the index stays valid throughout the
  // loop. A report whose object is gone moves no puck, though a scoring fate still plays its
  // sound.
  for (std::size_t k = 0; k < goaledColors.size(); ++k) {
    engine::GameObject* object = goaledColors[k].puckObject.get();
    switch (verdict.fates[k]) {
      case rules::Fate::kIgnored:
        break;
      case rules::Fate::kBackToCentre:
        if (object) ReturnToCentre(*object);
        break;
      case rules::Fate::kQueenPocketed:
        if (object) DestroyPuck(*object);
        break;
      case rules::Fate::kScoredForPlaying:
      case rules::Fate::kScoredForOther:
        if (object) DestroyPuck(*object);
        core::PlaySound(core::AudioManager::PLAY_POINT_SCORED);
        break;
    }
  }
  if (verdict.penalty) PlacePenalty();
  UpdateScoreView(playing);
  UpdateScoreView(other);

  if (verdict.pocketedClean) {
    if (StrikerMover* slider = PlayingSlider()) slider->AnimateStrikerHandlerToCenter();
  }
  if (verdict.queenCovered) {
    if (engine::GameObject* token = queenPuck.get()) {
      if (auto* sprite = token->GetComponent<engine::SpriteRenderer>())
        sprite->color = engine::Color::White();
    }
    ShowQueenText(IsPlayerOnePlaying(), RED_RECOVERED);
  }
  if (verdict.queenBackAfter) RespawnQueen();

  // winnerIsPlayerOne is an optional: testing it asks whether there is a winner, and dereferencing
  // it asks which side. A value of false therefore means that the opponent has won, and no pass is
  // scheduled.
  if (verdict.next == rules::Next::kSameSide) {
    RoundBegin();
    if (OfflineStrikerAnimator* striker = PlayingStrikerAnimator()) striker->MoveBackStriker();
  } else if (!verdict.winnerIsPlayerOne) {
    ScheduleNextTurn(verdict.passDelay);
  }
  if (verdict.winnerIsPlayerOne) {
    // The reports stay with the finished match.
    GameOver(*verdict.winnerIsPlayerOne ? *player : *opponentPlayer);
    return;
  }
  // The next shot starts with an empty list; reports left here would be judged a second time.
  goaledColors.clear();
}

void OfflineGameManager::UpdateScoreView(const OfflinePlayer& side) {
  const bool left = player && &side == &*player;
  SetText(left ? leftScoreView : rightScoreView, std::to_string(side.score));
}

void OfflineGameManager::ReturnToCentre(engine::GameObject& object) {
  // Out of the physics until it lands: it flies over the cushions and through other pucks.
  if (auto* collider = object.GetComponent<engine::CircleCollider2D>()) {
    collider->isTrigger = true;
    collider->enabled = false;
  }
  if (auto* body = object.GetComponent<engine::Rigidbody2D>()) {
    // Constraints are lifted so that the puck is free to move, and the speed left from the shot is
    // cleared so that it does not add to the flight.
    body->constraints = engine::RigidbodyConstraints2D::kNone;
    body->SetVelocity(glm::vec2(0.0f));
  }
  if (auto* animator = object.GetComponent<PuckAnimator>()) animator->AnimatePuck(FreeSpotNearCentre(object));
}

// Looks for the free place nearest the centre, treating the other pucks as discs. The returning
// puck is left out, or it would block itself.
glm::vec3 OfflineGameManager::FreeSpotNearCentre(const engine::GameObject& returning) const {
  // Pucks that land in one another (or on one point) stay so: the physics cannot tell which way to
  // push a pair whose centres meet, and a player sees one puck where there are several.
  const auto radiusOf = [](const engine::GameObject& object) {
    const auto* collider = object.GetComponent<engine::CircleCollider2D>();
    if (!collider) return 0.0f;
    const glm::vec3 scale = object.transform().lossyScale();
    // The radius in world units: a collider radius of 0.5 under a scale of 0.4 by -0.4 gives 0.2.
    // The absolute values allow for mirrored objects, and the larger axis counts.
    return collider->radius * std::max(std::abs(scale.x), std::abs(scale.y));
  };
  std::vector<core::Disc> taken;
  for (const core::Puck& p : pucks) {
    const PuckColor* colour = p.puckcolor.get();
    if (!colour || &colour->gameObject() == &returning) continue;
    const engine::GameObject& other = colour->gameObject();
    const auto* animator = other.GetComponent<PuckAnimator>();
    if (animator && animator->animateStriker) {
      // On its way back: where it will be.
      taken.push_back({{animator->end.x, animator->end.y}, radiusOf(other)});
      continue;
    }
    const auto* collider = other.GetComponent<engine::CircleCollider2D>();
    // A pocketed puck (its collider off) lies in a pocket, not in the way.
    if (!collider || !collider->enabled || collider->isTrigger) continue;
    const glm::vec3 at = other.transform().position();
    taken.push_back({{at.x, at.y}, radiusOf(other)});
  }
  const std::optional<glm::vec2> spot =
      core::NearestFreeSpot({kBoardCentre.x, kBoardCentre.y}, radiusOf(returning), taken,
                            core::Area{{returnAreaHalf, returnAreaHalf}});
  // A board with no room left near the centre: the physics parts what it can.
  if (!spot) return kBoardCentre;
  return {spot->x, spot->y, kBoardCentre.z};
}

void OfflineGameManager::PlacePenalty() {
  // The point it costs is the rules' part; this is the puck that comes back for it.
  const std::string& templ = playingPlayer->color == Color::WHITE ? whitePuck : blackPuck;
  const core::Puck* entry = Spawn(templ, PlayingSliderPosition());
  if (entry && entry->puckcolor.get()) ReturnToCentre(entry->puckcolor->gameObject());
}

// Finds the entry by the identity of its PuckColor component. The null test matters: without it,
// an object that has no PuckColor would match an entry whose own component is already gone.
void OfflineGameManager::RemovePuckEntry(const engine::GameObject& object) {
  const PuckColor* colour = object.GetComponent<PuckColor>();
  const auto found = std::find_if(pucks.begin(), pucks.end(), [colour](const core::Puck& p) {
    return colour && p.puckcolor.get() == colour;
  });
  if (found != pucks.end()) pucks.erase(found);
}

// Takes a puck out of play. Its entry goes first, so the rules and the search for free places stop
// counting it while it is still visible. A queen is replaced by a token that flies to the side's
// red coin badge and is remembered in queenPuck. Other pucks fly to the badge of their own colour,
// whoever pocketed them, or are destroyed at once if they have no animator.
void OfflineGameManager::DestroyPuck(engine::GameObject& object) {
  RemovePuckEntry(object);
  const PuckColor* colour = object.GetComponent<PuckColor>();
  if (colour && colour->suit == Color::RED) {
    const glm::vec3 at = object.transform().position();
    if (engine::GameObject* token = device().Instantiate(redPuckOffline, at)) {
      queenPuck = token;
      const glm::vec3 target = WorldPointUnder(IsPlayerOnePlaying() ? redCoinLeft : redCoinRight);
      if (auto* animator = token->GetComponent<PuckAnimator>()) animator->AnimateQueen(target);
    }
    device().Destroy(object);
    return;
  }
  const bool ownedByPlayerOne = colour && player && colour->suit == player->color;
  const glm::vec3 target = WorldPointUnder(ownedByPlayerOne ? playerCoin : opponentCoin);
  if (auto* animator = object.GetComponent<PuckAnimator>()) {
    animator->AnimatePuckToScore(target);
  } else {
    device().Destroy(object);
  }
}

// Puts a new queen on the board, starting from the playing side's slider. If a token was on show,
// the failed recovery is announced and the token removed; the reset makes the next ShotAtRest
// report that no token is held.
void OfflineGameManager::RespawnQueen() {
  if (const core::Puck* entry = Spawn(redPuck, PlayingSliderPosition()); entry && entry->puckcolor.get())
    ReturnToCentre(entry->puckcolor->gameObject());
  if (engine::GameObject* token = queenPuck.get()) {
    ShowQueenText(IsPlayerOnePlaying(), RED_NOT_RECOVERED);
    device().Destroy(*token);
    queenPuck.reset();
  }
}

void OfflineGameManager::ShowQueenText(bool left, std::string_view text) {
  SetText(left ? queenRecoverLeft : queenRecoverRight, text);
  if (engine::Animator* animator = (left ? queenPuckAnimator : queenPuckAnimatorRight).get()) {
    // The object is activated before the trigger is set, so that the animator is live when it
    // receives it.
    animator->gameObject().SetActive(true);
    animator->SetTrigger("show");
  }
}

// Turns the screen position of a UI element into a point on the board, so that pucks can fly to
// it. A camera at z = -10 gives a depth of 10, which reaches the plane z = 0. Without an element
// or a main camera the board's centre is returned.
glm::vec3 OfflineGameManager::WorldPointUnder(const engine::Ref<engine::RectTransform>& point) const {
  const engine::RectTransform* rect = point.get();
  engine::Camera* camera = engine::Camera::main(device());
  if (!rect || !camera) return kBoardCentre;
  const glm::vec3 screen = rect->transform().position();
  // The board lies in the plane z = 0, this far in front of the camera.
  const float depth = std::abs(camera->transform().position().z);
  glm::vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, depth});
  world.z = 0;
  return world;
}

glm::vec3 OfflineGameManager::WorldPointUnder(const engine::Ref<engine::Image>& image) const {
  const engine::Image* i = image.get();
  return WorldPointUnder(
      i ? engine::Ref<engine::RectTransform>(i->gameObject().GetComponent<engine::RectTransform>())
        : engine::Ref<engine::RectTransform>());
}

// ------------------------------------------------------------------------------------------ end of match

bool OfflineGameManager::IsGameOver() {
  if (player->score >= winscore) {
    GameOver(*player);
    return true;
  }
  if (opponentPlayer->score >= winscore) {
    GameOver(*opponentPlayer);
    return true;
  }
  return false;
}

// Ends the match for the given side, which must be one of the two stored players, since the winner
// is recognised by address. Home and share are hidden here and come back in CurtainClosed.
void OfflineGameManager::GameOver(OfflinePlayer& winner) {
  if (engine::Image* loader = currentLoader.get()) loader->fillAmount = 1;
  currentLoader.reset();
  // A turn pass still pending would bring a striker in and sound a new turn over the result.
  CancelInvoke(NEXT_TURN);
  isPlayerTurn = false;
  core::PlaySound(core::AudioManager::GAME_OVER);
  const bool playerOneWon = &winner == &*player;
  SetText(winnerView, std::string(playerOneWon ? PLAYER_NAME : OPPONENT_NAME) + " wins!");
  Show(home, false);
  Show(share, false);
  Show(gameOverPanel, true);
  Show(gameOverPartilce, true);
  isGameOver = true;
  if (engine::Animator* avatar = (playerOneWon ? leftAvatar : rightAvatar).get())
    avatar->SetTrigger("winner");
  if (engine::Animator* avatar = (playerOneWon ? rightAvatar : leftAvatar).get())
    avatar->SetTrigger("looser");
}

// --------------------------------------------------------------------------------------------- controls

void OfflineGameManager::OnQuitClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(quitPanel, true);
}

void OfflineGameManager::OnCancelQuitClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(quitPanel, false);
}

void OfflineGameManager::LeaveAndGoHome() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  core::StopSound(core::AudioManager::GAME_OVER);
  GoBackToMenu();
}

void OfflineGameManager::GoBackToMenu() {
  core::StopSound(core::AudioManager::PLAY_TICK);
  core::LeaveForMenu(device());
}

void OfflineGameManager::ShareScore() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (core::ShareManager* sharing = core::ShareManager::insatnce) {
    sharing->ShareAndroidText(core::share_texts::Carrom(sharing->link));
  }
}

void OfflineGameManager::CurtainClosed() {
  Show(home, true);
  Show(share, true);
}

}  // namespace carrom
