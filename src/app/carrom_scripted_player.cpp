/*
 * Turns a planned or random carrom shot into two drags on the screen. PlayTurn reads the board,
 * picks a shot, adds a small human error and passes it to Play, which slides the striker into
 * place and then pulls it back and releases. The caller reports the outcome through NoteResult,
 * and that count decides when random shots are mixed in.
 */
#include "app/carrom_scripted_player.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "app/scripted_player.h"
#include "carrom/carrom_board_reader.h"
#include "carrom/offline_game_manager.h"

namespace app {

using carrom::BoardPiece;
using carrom::CarromBoardView;
using carrom::CarromShot;
using carrom::OfflineGameManager;

namespace {

constexpr int kSlideFrames = 12;
constexpr int kAimFrames = 10;
constexpr int kSettleFrames = 3;

}  // namespace

// Returns false without touching the screen if the controller or its objects are missing. A
// failure to project the second drag comes later, when the slide has already been made.
bool CarromScriptedPlayer::Play(DeviceFleet& fleet, int index, float x, glm::vec2 pull) {
  engine::Device& device = fleet.device(index);
  const OfflineGameManager* c = OfflineGameManager::Instance.GetFor(device);
  if (!c || !c->playingPlayer) return false;
  const bool bottom = c->IsPlayerOnePlaying();
  engine::GameObject* slider = bottom ? c->strikerMoverDown.get() : c->strikerMoverUp.get();
  engine::GameObject* striker = bottom ? c->playerStriker.get() : c->opponentStriker.get();
  if (!slider || !striker) return false;

  const glm::vec3 handle = slider->transform().position();
  const auto from = ScreenPointOf(device, handle);
  // Only x changes; keeping the handle's y and z makes the drag follow the slider's own line.
  const auto to = ScreenPointOf(device, {x, handle.y, handle.z});
  if (!from || !to) return false;
  Drag(fleet, index, *from, *to, kSlideFrames);
  for (int i = 0; i < kSettleFrames; ++i) fleet.Frame();

  // Read after the slide and the settling frames, so the press lands where the striker now stands
  // rather than where it was asked to go.
  const glm::vec3 at = striker->transform().position();
  const auto press = ScreenPointOf(device, at);
  // The pull is a board offset: a striker at (1, -2) with pull (0, -0.5) is released at (1, -2.5).
  const auto release = ScreenPointOf(device, at + glm::vec3(pull, 0.0f));
  if (!press || !release) return false;
  Drag(fleet, index, *press, *release, kAimFrames);
  return true;
}

CarromShot CarromScriptedPlayer::RandomShot(const CarromBoardView& board) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  CarromShot shot;
  // Somewhere along the line, clear of pucks, towards the far half of the board.
  for (int tries = 0; tries < 20; ++tries) {
    // If none of the 20 tries is clear, the last spot is used anyway.
    shot.strikerX = board.minX + (board.maxX - board.minX) * unit(random_);
    const glm::vec2 at{shot.strikerX, board.baselineY};
    const bool clear = std::none_of(board.pieces.begin(), board.pieces.end(), [&](const BoardPiece& p) {
      return std::hypot(p.position.x - at.x, p.position.y - at.y) <
             board.strikerRadius + board.puckRadius + 0.01f;
    });
    if (clear) break;
  }
  // A baseline at a negative y shoots towards positive y, and the other side the opposite way.
  const float forward = board.baselineY < 0 ? 1.0f : -1.0f;
  const float angle = (unit(random_) - 0.5f) * 2.4f;  // within about 70 degrees of straight ahead
  const glm::vec2 direction{std::sin(angle), forward * std::cos(angle)};
  // Between 60 and 100 percent of the full pull's speed; a draw of 0.5 gives 80 percent.
  const float speed = board.shootingPower * board.pullClamp * (0.6f + 0.4f * unit(random_));
  shot = carrom::ShotTowards(board, shot.strikerX, direction, speed);
  return shot;
}

bool CarromScriptedPlayer::PlayTurn(DeviceFleet& fleet, int index) {
  engine::Device& device = fleet.device(index);
  if (!carrom::TurnReady(device)) return false;
  const OfflineGameManager* c = OfflineGameManager::Instance.GetFor(device);
  const std::optional<CarromBoardView> board = carrom::ReadBoard(device, *c);
  if (!board) return false;
  CarromShot shot = carrom::PlanCarromShot(*board);
  // A side that keeps missing alternates a planned shot with a random hard one.
  if (dryTurns_ >= STALL_TURNS && (!shot.direct || dryTurns_ % 2 == 0)) {
    // With STALL_TURNS at 2, dry counts 2 and 4 come here whatever was planned, while count 3 does
    // so only when the planned shot is not direct.
    shot = RandomShot(*board);
  } else {
    // A hand is not a machine: the aim strays by a degree or two and the pull by a few percent.
    std::normal_distribution<float> stray(0.0f, AIM_STRAY_DEGREES);
    std::uniform_real_distribution<float> strength(1.0f - PULL_STRAY, 1.0f + PULL_STRAY);
    const float angle = glm::radians(stray(random_));
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    // Turning the pull by the stray angle keeps its length; the strength factor of 0.95 to 1.05
    // then changes only the length.
    const glm::vec2 pull(cosine * shot.pull.x - sine * shot.pull.y,
                         sine * shot.pull.x + cosine * shot.pull.y);
    shot.pull = pull * strength(random_);
  }
  // Keeps the shot as actually aimed, stray included, and is set even if Play then fails.
  last_ = shot;
  return Play(fleet, index, shot.strikerX, shot.pull);
}

// Must be called after each shot; otherwise the count stays where it is and the stall rule cannot
// respond.
void CarromScriptedPlayer::NoteResult(bool pocketedOwn) {
  dryTurns_ = pocketedOwn ? 0 : dryTurns_ + 1;
}

}  // namespace app
