/*
 * Plays a side's turn through pointer events. PlayTurn checks TurnReady, takes a snapshot with
 * ReadBoard, gets a shot from PlanCarromShot and hands it to Play, which makes two drags: the
 * slider first, then the striker. The shot is strayed a little or replaced by a random one,
 * depending on dryTurns_, which the caller keeps current by passing each turn's result to
 * NoteResult. Shots stay in world units until ScreenPointOf converts them for the pointer.
 */
#include "carrom/carrom_scripted_player.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "carrom/hole_handler.h"
#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker.h"
#include "carrom/offline_striker_animator.h"
#include "carrom/striker_mover.h"
#include "platform/physics2d.h"
#include "platform/render.h"

namespace carrom {
namespace {

// A drag takes one tick for the press, one per move and one for the release, so a turn costs 14
// ticks to slide, 3 to settle and 12 to aim, 29 in all.
constexpr int kSlideFrames = 12;
constexpr int kAimFrames = 10;
constexpr int kSettleFrames = 3;

// The wider axis counts when the scale is uneven, and 0.1 is used for an object without a circle
// collider.
float WorldRadius(const engine::GameObject& object) {
  const auto* collider = object.GetComponent<engine::CircleCollider2D>();
  const glm::vec3 scale = object.transform().lossyScale();
  return collider ? collider->radius * std::max(std::abs(scale.x), std::abs(scale.y)) : 0.1f;
}

}  // namespace

std::optional<glm::vec2> ScreenPointOf(engine::Device& device, const glm::vec3& world) {
  engine::Camera* camera = engine::Camera::main(device);
  if (!camera) return std::nullopt;
  return glm::vec2(camera->WorldToScreenPoint(world));
}

// Ticks after each event, so the moves are handled one by one. The last move has t = 1 and lands
// on the end point, where the release follows.
void PointerDrag(engine::Device& device, glm::vec2 from, glm::vec2 to, int frames, double frameSeconds) {
  using Kind = engine::PointerEvent::Kind;
  device.input().InjectPointer({Kind::kDown, from});
  device.Tick(frameSeconds);
  // At least one move is made, which also keeps the division below from dividing by zero.
  const int steps = std::max(1, frames);
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    device.input().InjectPointer({Kind::kMove, from + (to - from) * t});
    device.Tick(frameSeconds);
  }
  device.input().InjectPointer({Kind::kUp, to});
  device.Tick(frameSeconds);
}

std::optional<CarromBoardView> ReadBoard(engine::Device& device, const OfflineGameManager& c) {
  if (!c.playingPlayer) return std::nullopt;
  const bool bottom = c.IsPlayerOnePlaying();
  const engine::GameObject* striker = bottom ? c.playerStriker.get() : c.opponentStriker.get();
  const StrikerMover* slider = bottom ? c.downStrikerMover.get() : c.upStrikerMover.get();
  if (!striker || !slider || !slider->leftEnd.get() || !slider->rightEnd.get()) return std::nullopt;
  CarromBoardView board;
  for (const core::Puck& puck : c.pucks) {
    const PuckColor* colour = puck.puckcolor.get();
    // Skipped pucks leave no gap, so an index into pieces need not match the same index in the
    // manager's pucks.
    if (!colour) continue;
    board.pieces.push_back({glm::vec2(colour->transform().position()), colour->suit});
    board.puckRadius = WorldRadius(colour->gameObject());
  }
  for (const HoleHandler* pocket : device.FindObjectsOfType<HoleHandler>())
    board.pockets.push_back(glm::vec2(pocket->center));
  const auto* animator = striker->GetComponent<OfflineStrikerAnimator>();
  board.baselineY = animator ? animator->BaselinePoint().y : striker->transform().position().y;
  board.minX = slider->leftEnd->transform().position().x;
  board.maxX = slider->rightEnd->transform().position().x;
  board.strikerRadius = WorldRadius(*striker);
  // Without this component the view keeps its defaults: power 1, clamp 1.5 and minimum pull 0.4.
  if (const auto* shot = striker->GetComponent<OfflineStriker>()) {
    board.shootingPower = shot->shootingPowerX;
    board.pullClamp = OfflineStriker::PULL_CLAMP;
    board.minimumPull = OfflineStriker::SHOW_THRESHOLD;
  }
  if (const auto* body = striker->GetComponent<engine::Rigidbody2D>()) board.drag = body->drag;
  board.own = c.playingPlayer->color;
  board.queenPending = c.playingPlayer->playerPutQueen;
  return board;
}

bool CarromScriptedPlayer::TurnReady(engine::Device& device) {
  const OfflineGameManager* c = OfflineGameManager::Instance.GetFor(device);
  if (!c || c->isGameOver || !c->isPlayerTurn || !c->playingPlayer) return false;
  const OfflineStrikerAnimator* animator =
      c->IsPlayerOnePlaying() ? c->playerStrikerAnimator.get() : c->opponentStrikerAnimator.get();
  return animator && !animator->isMoving && !animator->animateStrikerIn && !animator->animateStriker;
}

// Does not test TurnReady, so the caller must. A false result can also come after the slide, when
// the slider has already been dragged but no shot was made.
bool CarromScriptedPlayer::Play(engine::Device& device, float x, glm::vec2 pull, double frameSeconds) {
  const OfflineGameManager* c = OfflineGameManager::Instance.GetFor(device);
  if (!c || !c->playingPlayer) return false;
  const bool bottom = c->IsPlayerOnePlaying();
  engine::GameObject* slider = bottom ? c->strikerMoverDown.get() : c->strikerMoverUp.get();
  engine::GameObject* striker = bottom ? c->playerStriker.get() : c->opponentStriker.get();
  if (!slider || !striker) return false;

  const glm::vec3 handle = slider->transform().position();
  const auto from = ScreenPointOf(device, handle);
  const auto to = ScreenPointOf(device, {x, handle.y, handle.z});
  if (!from || !to) return false;
  PointerDrag(device, *from, *to, kSlideFrames, frameSeconds);
  for (int i = 0; i < kSettleFrames; ++i) device.Tick(frameSeconds);

  // Read after the slide and the settling ticks, because the press has to land on the striker's
  // new place.
  const glm::vec3 at = striker->transform().position();
  const auto press = ScreenPointOf(device, at);
  const auto release = ScreenPointOf(device, at + glm::vec3(pull, 0.0f));
  if (!press || !release) return false;
  PointerDrag(device, *press, *release, kAimFrames, frameSeconds);
  return true;
}

CarromShot CarromScriptedPlayer::RandomShot(const CarromBoardView& board) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  CarromShot shot;
  // Somewhere along the line, clear of pucks, towards the far half of the board.
  for (int tries = 0; tries < 20; ++tries) {
    shot.strikerX = board.minX + (board.maxX - board.minX) * unit(random_);
    const glm::vec2 at{shot.strikerX, board.baselineY};
    const bool clear = std::none_of(board.pieces.begin(), board.pieces.end(), [&](const BoardPiece& p) {
      return std::hypot(p.position.x - at.x, p.position.y - at.y) <
             board.strikerRadius + board.puckRadius + 0.01f;
    });
    // If all 20 tries are blocked, the last position drawn is used as it is.
    if (clear) break;
  }
  // The baseline's sign tells the side: below zero the striker shoots upwards, otherwise
  // downwards.
  const float forward = board.baselineY < 0 ? 1.0f : -1.0f;
  const float angle = (unit(random_) - 0.5f) * 2.4f;  // within about 70 degrees of straight ahead
  const glm::vec2 direction{std::sin(angle), forward * std::cos(angle)};
  // Between 60 and 100 percent of full speed. ShotTowards divides by the power again, so with a
  // clamp of 1.5 the pull is 0.9 to 1.5 long.
  const float speed = board.shootingPower * board.pullClamp * (0.6f + 0.4f * unit(random_));
  shot = ShotTowards(board, shot.strikerX, direction, speed);
  return shot;
}

bool CarromScriptedPlayer::PlayTurn(engine::Device& device, double frameSeconds) {
  if (!TurnReady(device)) return false;
  const OfflineGameManager* c = OfflineGameManager::Instance.GetFor(device);
  const std::optional<CarromBoardView> board = ReadBoard(device, *c);
  if (!board) return false;
  CarromShot shot = PlanCarromShot(*board);
  // A side that keeps missing alternates a planned shot with a random hard one.
  if (dryTurns_ >= STALL_TURNS && (!shot.direct || dryTurns_ % 2 == 0)) {
    shot = RandomShot(*board);
  } else {
    // A hand is not a machine: the aim strays by a degree or two and the pull by a few percent.
    std::normal_distribution<float> stray(0.0f, AIM_STRAY_DEGREES);
    std::uniform_real_distribution<float> strength(1.0f - PULL_STRAY, 1.0f + PULL_STRAY);
    const float angle = glm::radians(stray(random_));
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    // Rotates the pull without changing its length: a stray of 2 degrees turns (0, -1) into about
    // (0.035, -0.999). The strength then scales it.
    const glm::vec2 pull(cosine * shot.pull.x - sine * shot.pull.y,
                         sine * shot.pull.x + cosine * shot.pull.y);
    shot.pull = pull * strength(random_);
  }
  // Stored before playing, so it holds the chosen shot even when Play returns false.
  last_ = shot;
  return Play(device, shot.strikerX, shot.pull, frameSeconds);
}

// Call once for each turn played; a pocketed puck of one's own resets the count that decides on
// random shots.
void CarromScriptedPlayer::NoteResult(bool pocketedOwn) {
  dryTurns_ = pocketedOwn ? 0 : dryTurns_ + 1;
}

}  // namespace carrom
