/*
 * Runs the shot loop of a carrom match: wait for a turn, let the side to play shoot, wait for
 * rest, wait for the judgement, report, and wait for the next turn or the end. The board's own
 * controller decides whose turn it is and what a shot earned; this loop compares its state before
 * and after. Whenever a wait runs out or the controller disappears, the result carries a failure
 * text and finished stays false.
 */
#include "app/carrom_match_runner.h"

#include "carrom/carrom_board_reader.h"
#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker_animator.h"

namespace app {
namespace {

// Simulated seconds a turn may take to become ready, or a shot to settle, before the match is given up.
constexpr double kPatience = 60.0;

}  // namespace

CarromMatchResult PlayCarromMatch(DeviceFleet& fleet, int index, CarromScriptedPlayer (&sides)[2],
                                  int maxShots,
                                  const std::function<void(const CarromShotReport&)>& afterShot) {
  using carrom::OfflineGameManager;
  using carrom::OfflineStrikerAnimator;
  using carrom::TurnReady;
  engine::Device& device = fleet.device(index);
  // The patience applies to each wait separately, so one shot may use it up to three times: coming
  // to rest, being judged and leading to the next turn.
  const auto AdvanceUntil = [&fleet](const std::function<bool()>& done) {
    return fleet.AdvanceUntil(done, kPatience);
  };
  CarromMatchResult result;
  // Looked up afresh at each use, because the board can go away while frames run; null then means
  // it is gone.
  const auto controller = [&] { return OfflineGameManager::Instance.GetFor(device); };
  if (!AdvanceUntil([&] { return TurnReady(device); })) {
    result.failure = "no turn became ready";
    return result;
  }
  for (int shot = 1; shot <= maxShots; ++shot) {
    OfflineGameManager* c = controller();
    if (!c) {
      result.failure = "the board is gone";
      return result;
    }
    const bool playerOne = c->IsPlayerOnePlaying();
    // Score, queen and judged count must be read before the shot, as playing it changes them.
    const int before = playerOne ? c->player->score : c->opponentPlayer->score;
    const bool coveredBefore = c->queenAcquired;
    const int judged = c->judgedShots;
    CarromScriptedPlayer& side = sides[playerOne ? 0 : 1];
    if (!side.PlayTurn(fleet, index)) {
      result.failure = "shot " + std::to_string(shot) + " could not be played";
      return result;
    }
    result.shots = shot;
    // Chosen by who shot, not by whose turn it is later. An empty reference also ends the wait
    // below.
    const engine::Ref<OfflineStrikerAnimator> striker =
        playerOne ? c->playerStrikerAnimator : c->opponentStrikerAnimator;
    if (!AdvanceUntil([&] { return !striker || !striker->isMoving; })) {
      result.failure = "shot " + std::to_string(shot) + " never came to rest";
      return result;
    }
    // Judged at rest, or a second later when a pocket took the striker.
    if (!AdvanceUntil([&] { return !controller() || controller()->judgedShots > judged; })) {
      result.failure = "shot " + std::to_string(shot) + " was never judged";
      return result;
    }
    // The wait above also ends when the controller is gone, so that case is sorted out here before
    // anything is read.
    c = controller();
    if (!c) {
      result.failure = "the board is gone";
      return result;
    }
    const int after = playerOne ? c->player->score : c->opponentPlayer->score;
    // Going from 3 to 4 resets the side's dry count; an unchanged or lower score adds to it.
    side.NoteResult(after > before);
    if (afterShot) {
      CarromShotReport report;
      report.shot = shot;
      report.playerOne = playerOne;
      report.playerScore = c->player->score;
      report.opponentScore = c->opponentPlayer->score;
      if (const engine::Text* foul = c->foulDetail.get()) report.foul = foul->text;
      // True only for the shot that changed the flag, not for later ones that find it already set.
      report.queenCovered = !coveredBefore && c->queenAcquired;
      report.gameOver = c->isGameOver;
      afterShot(report);
    }
    const bool next = AdvanceUntil([&] {
      const OfflineGameManager* now = controller();
      return !now || now->isGameOver || TurnReady(device);
    });
    // The callback and the wait may both have run frames, so the earlier pointer is not reused.
    c = controller();
    if (!next || !c) {
      result.failure = "no turn followed shot " + std::to_string(shot);
      return result;
    }
    if (c->isGameOver) {
      result.finished = true;
      return result;
    }
  }
  result.failure = "no winner after " + std::to_string(maxShots) + " shots";
  return result;
}

}  // namespace app
