/*
 * Runs a two-sided carrom match: Start lays out the pucks and opens the first turn, Update runs
 * the clock, and RoundComplete judges each shot. Pocket reports gather in goaledColors until
 * RoundComplete, with IsFoul's verdict, turns them into scores, returned pucks, a repeated turn or
 * a delayed pass. The list pucks mirrors what is on the board, so the foul counts depend on
 * entries being added by Spawn and removed by DestroyPuck. The pointer playingPlayer selects the
 * striker, slider, clock and queen texts, so anything meant for the outgoing side must happen
 * before it is switched.
 */
#include "carrom/offline_game_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "carrom/offline_striker_animator.h"
#include "carrom/puck_animator.h"
#include "carrom/striker_mover.h"
#include "core/advert_placement.h"
#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"

namespace carrom {
namespace {

// Serves both as the landing point for returned pucks and as the fallback when a slider, screen
// point or camera is absent.
constexpr glm::vec3 kBoardCentre{0.0f, 0.0f, 0.0f};

// This helper and the ones below accept an absent target and then do nothing, so callers need no
// checks of their own for optional scene references or sound.
void Play(std::string_view sound) {
  if (core::AudioManager* audio = core::AudioManager::instance) audio->PlaySound(sound);
}
void Stop(std::string_view sound) {
  if (core::AudioManager* audio = core::AudioManager::instance) audio->StopSound(sound);
}
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}
void SetText(const engine::Ref<engine::Text>& view, std::string_view text) {
  if (engine::Text* t = view.get()) t->text = std::string(text);
}
void Tint(const engine::Ref<engine::SpriteRenderer>& renderer, const engine::Color& color) {
  if (engine::SpriteRenderer* r = renderer.get()) r->color = color;
}

}  // namespace

// Matches widths by changing pixels per unit, so the design keeps its own proportions. If the
// current sprite is 100 wide at 50 per unit, it covers 2 units; a design 300 wide then gets 300 /
// 2 = 150 per unit. With either sprite missing, or no usable scale, the design comes back
// unchanged.
engine::Sprite SameSizeAs(engine::Sprite design, const engine::Sprite& current) {
  if (!design || !current || current.pixelsPerUnit <= 0) return design;
  const float width = current.size().x / current.pixelsPerUnit;
  if (width > 0) design.pixelsPerUnit = design.size().x / width;
  return design;
}

namespace {}  // namespace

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
  // One placement is taken off for the queen and the rest are split between two sides: 19
  // placements give (19 - 1) / 2 = 9. This is computed once, so puckPositions must be filled
  // before Awake.
  winscore = (static_cast<int>(puckPositions.size()) - 1) / 2;
  goaledColors.clear();
}

void OfflineGameManager::OnDestroy() {
  OfflineGameManager*& slot = Instance.GetFor(device());
  // The slot is cleared only while it still names this manager; otherwise a manager that has since
  // taken the slot would be lost.
  if (slot == this) slot = nullptr;
}

// Order matters here: the sides must exist before playingPlayer points at one, and both
// playingPlayer and currentLoader must be set before the first turn runs. The pointer refers to
// storage inside this object.
void OfflineGameManager::Start() {
  LayOutBoard();

  // Both strikers show the equipped design; the sliders wear it too.
  const core::LevelManager* settings = core::LevelManager::instance;
  const std::vector<engine::Sprite>& catalogue =
      settings && !settings->strikers.empty() ? settings->strikers : strikerSprites;
  int index = core::profile::GetInt(device().prefs(), core::profile::STRIKER);
  // A stored index outside the catalogue, for instance one saved when it was longer, falls back to
  // the first design. An empty catalogue also gives 0, which is why the sprite assignment below
  // checks for emptiness again.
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
  Play(core::AudioManager::PLAY_PLAYER_TURN);
}

// The placement's object supplies both the template name and the position, so a placement without
// an object is skipped and yields no puck.
void OfflineGameManager::LayOutBoard() {
  for (const core::CarromCoin& placement : puckPositions) {
    const engine::GameObject* templ = placement.coin.get();
    if (!templ) continue;
    Spawn(templ->name, templ->transform().position());
  }
}

// Creates a piece and enters it in pucks, so it counts as on the board at once. The returned
// pointer refers into the vector and is valid only until the next insertion or erasure; use it
// immediately and do not store it.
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
  // The choice rests on playingPlayer, so a call made after the turn has switched reaches the
  // other side's striker.
  return IsPlayerOnePlaying() ? playerStrikerAnimator.get() : opponentStrikerAnimator.get();
}

StrikerMover* OfflineGameManager::PlayingSlider() const {
  return IsPlayerOnePlaying() ? downStrikerMover.get() : upStrikerMover.get();
}

glm::vec3 OfflineGameManager::PlayingSliderPosition() const {
  const engine::GameObject* slider = IsPlayerOnePlaying() ? strikerMoverDown.get() : strikerMoverUp.get();
  return slider ? slider->transform().position() : kBoardCentre;
}

// Dereferences the optionals unchecked, so it may be called only after Start has created both
// sides.
OfflineGameManager::OfflinePlayer& OfflineGameManager::OtherPlayer() {
  return IsPlayerOnePlaying() ? *opponentPlayer : *player;
}

// Colour and collider change together, so a dimmed slider is also one that cannot be touched.
void OfflineGameManager::SetSliderEnabled(bool bottom, bool on) {
  const engine::Color& color = on ? enabledColor : disabledColor;
  Tint(bottom ? strikerMoverDownRender : strikerMoverUpRender, color);
  Tint(bottom ? strikerStripDownRender : strikerStripUpRender, color);
  if (engine::CircleCollider2D* collider = (bottom ? strikerMoverDownCollider : strikerMoverUpCollider).get())
    collider->enabled = on;
}

// Opens a turn for whichever side playingPlayer names, so the switch must come first. RoundBegin
// restarts the clock and clears timesUp, without which Update would ignore the new turn.
void OfflineGameManager::PlayerTurn() {
  SetSliderEnabled(IsPlayerOnePlaying(), true);
  if (OfflineStrikerAnimator* animator = PlayingStrikerAnimator()) animator->MoveStrikerIn();
  Play(core::AudioManager::PLAY_PLAYER_TURN);
  RoundBegin();
}

void OfflineGameManager::RoundBegin() {
  strikedAnyPucks = false;
  timesUp = false;
  // Rounding down starts the clock on a whole second: a turn opened at 12.7 counts from 12, so 0.7
  // seconds are already used.
  startTime = std::floor(static_cast<float>(time().time));
}

void OfflineGameManager::Update() {
  const core::LevelManager* settings = core::LevelManager::instance;
  const float turnTime = settings && settings->turnTime > 0 ? settings->turnTime : 30.0f;
  // The remaining share of the turn: with a start of 12, a turn of 30 seconds and a fixed time of
  // 27, it is 1 - 15 / 30 = 0.5. It drops below zero once the fixed time passes 42. The absolute
  // value keeps the share from exceeding 1 if the fixed time is still behind startTime.
  fillAmount = 1.0f - std::abs(startTime - static_cast<float>(time().fixedTime)) / turnTime;
  engine::Image* loader = currentLoader.get();
  if (timesUp || !loader) return;
  if (fillAmount >= 0) {
    loader->fillAmount = fillAmount;
    return;
  }
  loader->fillAmount = 0;
  // The clock ends only a turn that is waiting for its shot: a shot in motion is judged when it settles,
  // and a turn already judged is about to pass. Judging twice would pass the turn twice.
  if (isGameOver || !isPlayerTurn) return;
  // Set before judging so that later frames return early; it stays set until RoundBegin opens the
  // next turn.
  timesUp = true;
  isPlayerTurn = false;  // nobody shoots the striker on its way out
  RoundComplete(0);
}

void OfflineGameManager::ScheduleNextTurn(float delay) {
  // The call is registered under NEXT_TURN because GameOver cancels it by that same name.
  Invoke(std::string(NEXT_TURN), delay, [this] { NextPlayerTurn(); });
}

// The outgoing side's slider and striker are handled first, since the helpers look them up through
// playingPlayer. Only then does the pointer switch and PlayerTurn bring in the other side.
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
  // The old clock is refilled before currentLoader moves to the new side. After GameOver the
  // reference is empty, and this check keeps the clock from being revived.
  if (engine::Image* loader = currentLoader.get()) {
    loader->fillAmount = 1;
    currentLoader = IsPlayerOnePlaying() ? playerLoader : opponentLoader;
  }
}

// ---------------------------------------------------------------------------------------------- judging

void OfflineGameManager::GoaledColor(GoaledPuck report) {
  goaledColors.push_back(std::move(report));
}

// Looks for a queen entry in pucks. A pocketed queen waiting for its cover has no entry, because
// its token is held in queenPuck instead, so the answer is then false.
bool OfflineGameManager::QueenOnBoard() const {
  return std::any_of(pucks.begin(), pucks.end(), [](const core::Puck& p) {
    const PuckColor* colour = p.puckcolor.get();
    return colour && colour->suit == Color::RED;
  });
}

// Judges from goaledColors and the pucks list. It must run before RoundComplete removes the
// pocketed pucks: P and O are the own and opposing counts including this shot's pucks, so a count
// of 1 together with one report means that side's last puck went in.
Foul OfflineGameManager::IsFoul() {
  const Color own = playingPlayer->color;
  int P = 0;
  int O = 0;
  for (const core::Puck& p : pucks) {
    const PuckColor* colour = p.puckcolor.get();
    if (!colour) continue;
    if (colour->suit == own) {
      ++P;
    } else if (colour->suit != Color::RED) {
      ++O;
    }
  }
  SetText(foulDetail, "");
  const auto has = [&](Color c) {
    return std::any_of(goaledColors.begin(), goaledColors.end(),
                       [c](const GoaledPuck& g) { return g.color == c; });
  };
  // A pocketed striker is a foul whatever else went in, so it is decided before the counts matter.
  if (has(Color::STRIKER_COLOR)) {
    SetText(foulDetail, STRIKER_FOUL);
    return Foul(P, O, true, "Foul");
  }
  // The two remaining fouls concern a side's last puck, so neither can apply unless a side is down
  // to exactly one.
  if (O != 1 && P != 1) return Foul(P, O, false, "");
  int j = 0;
  int i = 0;
  for (const GoaledPuck& g : goaledColors) {
    if (g.color == Color::RED) continue;
    if (g.color == own) {
      ++j;
    } else {
      ++i;
    }
  }
  // With O = 1 and one opposing report, the shot took the opponent's last puck. queenAcquired is
  // set later, in RoundComplete, so covering the queen in this same shot does not lift the foul.
  if (i == 1 && O == 1 && !queenAcquired) {
    SetText(foulDetail, LAST_PUCK_FOUL);
    return Foul(P, O, true, std::string(LAST_PUCK_LABEL));
  }
  // The queen's entry is still listed even if this shot pocketed it, so the reports are checked
  // too. With P = 1 and j = 1, sinking one's own last puck is a foul only while the queen really
  // stays behind.
  if (QueenOnBoard() && !has(Color::RED) && j == 1 && P == 1) {
    SetText(foulDetail, FIRST_RED_FOUL);
    return Foul(P, O, true, std::string(FIRST_RED_LABEL));
  }
  return Foul(P, O, false, "");
}

// Turns the reports of one shot into its result along three paths: a foul, pucks pocketed without
// a foul, or nothing pocketed. The delay applies only to the last path; the others use
// NEXT_TURN_DELAY when the turn passes.
void OfflineGameManager::RoundComplete(float delay) {
  if (!playingPlayer) return;
  ++judgedShots;
  const Foul foul = IsFoul();
  OfflinePlayer& playing = *playingPlayer;
  OfflinePlayer& other = OtherPlayer();

  if (foul.isFoul) {
    Play(core::AudioManager::PLAY_FOUL);
    if (engine::Animator* animator = foulAnimator.get()) animator->SetTrigger("foul");
    // A queen pocketed in an earlier shot and not yet covered is lost by the foul. Doing this
    // before the loop puts its entry back in pucks, so the QueenOnBoard test below counts it.
    if (playing.playerPutQueen) RespawnQueen();
    for (const GoaledPuck& report : goaledColors) {
      engine::GameObject* object = report.puckObject.get();
      if (report.color == Color::STRIKER_COLOR || !object) continue;
      // The shooter's own pucks and the queen gain nothing from a foul. They fly back and keep
      // their entries in pucks, so the counts stay right.
      if (report.color == playing.color || report.color == Color::RED) {
        ReturnToCentre(*object);
      } else if (foul.opponentCoinsCount == 1 && QueenOnBoard()) {
        ReturnToCentre(*object);
      } else {
        DestroyPuck(*object);
        other.score += 1;
        UpdateScoreView(other);
        Play(core::AudioManager::PLAY_POINT_SCORED);
      }
    }
    // The penalty takes back a point already earned, so it needs a score of at least 1; this keeps
    // scores from going negative. It comes before the end check, which therefore sees the reduced
    // score.
    if (playing.score >= 1) PlacePenalty();
    if (!IsGameOver()) {
      goaledColors.clear();
      ScheduleNextTurn(NEXT_TURN_DELAY);
    }
    return;
  }

  if (!goaledColors.empty()) {
    strikedAnyPucks = true;
    bool ownScored = false;
    bool queenPocketed = false;
    for (const GoaledPuck& report : goaledColors) {
      engine::GameObject* object = report.puckObject.get();
      if (report.color == playing.color) {
        playing.score += 1;
        UpdateScoreView(playing);
        Play(core::AudioManager::PLAY_POINT_SCORED);
        ownScored = true;
        if (object) DestroyPuck(*object);
      } else if (report.color == Color::RED) {
        // Only noted here; the cover is decided after the loop. Queen and own puck in one shot
        // therefore count as covered in either arrival order.
        playing.playerPutQueen = true;
        queenPocketed = true;
        if (object) DestroyPuck(*object);
      } else {
        if (object) DestroyPuck(*object);
        other.score += 1;
        UpdateScoreView(other);
        Play(core::AudioManager::PLAY_POINT_SCORED);
      }
    }
    if (StrikerMover* slider = PlayingSlider()) slider->AnimateStrikerHandlerToCenter();
    OfflineStrikerAnimator* striker = PlayingStrikerAnimator();
    // An own puck covers a queen from this shot or from the previous one. The same side goes on
    // with a fresh clock, and the token stays on show as recovered.
    if (ownScored && playing.playerPutQueen) {
      playing.playerPutQueen = false;
      RoundBegin();
      if (striker) striker->MoveBackStriker();
      if (engine::GameObject* token = queenPuck.get()) {
        queenAcquired = true;
        if (auto* sprite = token->GetComponent<engine::SpriteRenderer>())
          sprite->color = engine::Color::White();
        ShowQueenText(IsPlayerOnePlaying(), RED_RECOVERED);
      }
    } else if (ownScored || queenPocketed) {
      RoundBegin();
      if (striker) striker->MoveBackStriker();
    } else {
      // Just opposing pucks went in: a queen left uncovered from the previous shot returns to the
      // board and the turn passes.
      if (playing.playerPutQueen) RespawnQueen();
      ScheduleNextTurn(NEXT_TURN_DELAY);
    }
    // IsGameOver also ends the match. It may follow the scheduling above because GameOver cancels
    // a pending pass.
    if (!IsGameOver()) goaledColors.clear();
    return;
  }

  // The shot meant to cover the queen pocketed nothing. The pass is put off to the full delay,
  // even when the clock ran out with a delay of 0, so the queen's return has time to play.
  if (playing.playerPutQueen) {
    RespawnQueen();
    delay = NEXT_TURN_DELAY;
  }
  ScheduleNextTurn(delay);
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
    // Frozen axes are released and leftover speed is cleared, so the physics does not work against
    // the flight to the centre.
    body->constraints = engine::RigidbodyConstraints2D::kNone;
    body->SetVelocity(glm::vec2(0.0f));
  }
  if (auto* animator = object.GetComponent<PuckAnimator>()) animator->AnimatePuck(kBoardCentre);
}

// Turns one point back into a puck: a score of 3 becomes 2 and a new puck of the shooter's colour
// flies from the slider to the centre. The caller must make sure the score is at least 1.
void OfflineGameManager::PlacePenalty() {
  OfflinePlayer& playing = *playingPlayer;
  const std::string& templ = playing.color == Color::WHITE ? whitePuck : blackPuck;
  const core::Puck* entry = Spawn(templ, PlayingSliderPosition());
  if (entry && entry->puckcolor.get()) ReturnToCentre(entry->puckcolor->gameObject());
  playing.score -= 1;
  UpdateScoreView(playing);
}

// Finds the entry by its PuckColor component, so it has to run while the object still has one. An
// object without the component, or without an entry, changes nothing.
void OfflineGameManager::RemovePuckEntry(const engine::GameObject& object) {
  const PuckColor* colour = object.GetComponent<PuckColor>();
  const auto found = std::find_if(pucks.begin(), pucks.end(), [colour](const core::Puck& p) {
    return colour && p.puckcolor.get() == colour;
  });
  if (found != pucks.end()) pucks.erase(found);
}

// Takes a puck out of play. The entry goes first, so the board counts are right at once even
// though the picture may still be flying.
void OfflineGameManager::DestroyPuck(engine::GameObject& object) {
  RemovePuckEntry(object);
  const PuckColor* colour = object.GetComponent<PuckColor>();
  if (colour && colour->suit == Color::RED) {
    const glm::vec3 at = object.transform().position();
    // The queen is replaced by a token that flies to the shooter's side. The token is not entered
    // in pucks, so it does not count as on the board, and queenPuck keeps it for recovery or
    // removal.
    if (engine::GameObject* token = device().Instantiate(redPuckOffline, at)) {
      queenPuck = token;
      const glm::vec3 target = WorldPointUnder(IsPlayerOnePlaying() ? redCoinLeft : redCoinRight);
      if (auto* animator = token->GetComponent<PuckAnimator>()) animator->AnimateQueen(target);
    }
    device().Destroy(object);
    return;
  }
  // The target follows the puck's colour, not the shooter: a black puck sunk by Player 1 flies to
  // Player 2's badge.
  const bool ownedByPlayerOne = colour && player && colour->suit == player->color;
  const glm::vec3 target = WorldPointUnder(ownedByPlayerOne ? playerCoin : opponentCoin);
  if (auto* animator = object.GetComponent<PuckAnimator>()) {
    animator->AnimatePuckToScore(target);
  } else {
    device().Destroy(object);
  }
}

// Ends an uncovered queen's wait: the flag is cleared, a new queen enters pucks and flies to the
// centre, and the token is destroyed. It must run before the turn switches, since the flag, the
// slider and the text side all come from playingPlayer.
void OfflineGameManager::RespawnQueen() {
  playingPlayer->playerPutQueen = false;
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
    // Activated before the trigger is set, so that an animator hidden in the scene can respond to
    // it.
    animator->gameObject().SetActive(true);
    animator->SetTrigger("show");
  }
}

// Converts a screen element's position into a point on the board, so that pucks can fly to a
// badge. The element's position is taken as screen coordinates. With a camera at z = -10 the depth
// is 10, which reaches the plane z = 0.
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
  // An absent image becomes an empty reference, which the other overload answers with the board
  // centre.
  return WorldPointUnder(
      i ? engine::Ref<engine::RectTransform>(i->gameObject().GetComponent<engine::RectTransform>())
        : engine::Ref<engine::RectTransform>());
}

// ------------------------------------------------------------------------------------------ end of match

bool OfflineGameManager::IsGameOver() {
  // More than a query: reaching winscore calls GameOver, so ask once per judged shot. If one shot
  // brings both sides to the score, Player 1 wins. Both sides must exist.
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

void OfflineGameManager::GameOver(OfflinePlayer& winner) {
  if (engine::Image* loader = currentLoader.get()) loader->fillAmount = 1;
  // Without a current loader Update returns before it can expire a turn, and NextPlayerTurn does
  // not start a clock again.
  currentLoader.reset();
  // A turn pass still pending would bring a striker in and sound a new turn over the result.
  CancelInvoke(NEXT_TURN);
  isPlayerTurn = false;
  Play(core::AudioManager::GAME_OVER);
  // Compared by address, so the caller must pass the member itself and not a copy of it.
  const bool playerOneWon = &winner == &*player;
  SetText(winnerView, std::string(playerOneWon ? PLAYER_NAME : OPPONENT_NAME) + " wins!");
  // Home and share stay hidden behind the result until CurtainClosed shows them again.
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
  Play(core::AudioManager::PLAY_CLICK);
  Show(quitPanel, true);
}

void OfflineGameManager::OnCancelQuitClicked() {
  Play(core::AudioManager::PLAY_CLICK);
  Show(quitPanel, false);
}

// Stops the game-over sound before leaving; GoBackToMenu itself stops just the ticking.
void OfflineGameManager::LeaveAndGoHome() {
  Play(core::AudioManager::PLAY_CLICK);
  Stop(core::AudioManager::GAME_OVER);
  GoBackToMenu();
}

void OfflineGameManager::GoBackToMenu() {
  Stop(core::AudioManager::PLAY_TICK);
  device().LoadScene(MENU_SCENE);
  // The advert manager outlives the scene, so the card shows over the menu the load brings.
  if (core::AdvertPlacement* adverts = core::AdvertPlacement::Find(device())) {
    adverts->ShowInterstitial();
    adverts->showAd();
  }
}

void OfflineGameManager::ShareScore() {
  Play(core::AudioManager::PLAY_CLICK);
  // The platform has no share sheet yet; the invitation text waits for it.
  device().log().info("carrom: sharing is not available on this platform");
}

// Counterpart of GameOver, which hid these two buttons.
void OfflineGameManager::CurtainClosed() {
  Show(home, true);
  Show(share, true);
}

}  // namespace carrom
