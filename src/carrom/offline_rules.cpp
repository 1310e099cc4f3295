/*
 * Turns one shot at rest into a verdict by plain calculation, with no effect beyond the value it
 * returns. JudgeShot first has Judge look for a foul, then takes one of three paths: foul, clean
 * with pocketed pieces, or clean and empty. It works on copies of both sides, so the verdict holds
 * their state after the shot and the input stays as it was. The fates line up by index with the
 * pocket reports.
 */
#include "carrom/offline_rules.h"

#include <algorithm>
#include <string>

namespace carrom::rules {
namespace {

bool Has(const std::vector<Pocketed>& pocketed, Color colour) {
  return std::any_of(pocketed.begin(), pocketed.end(),
                     [colour](const Pocketed& p) { return p.color == colour; });
}

bool QueenOn(const std::vector<Color>& board) {
  return std::find(board.begin(), board.end(), Color::RED) != board.end();
}

// Player 1 is asked first, so a shot that brings both sides to the winning score is Player 1's.
std::optional<bool> Winner(const Verdict& v, bool playingIsPlayerOne, int winscore) {
  // The verdict orders the sides by who shot, so they are mapped back to Player 1 and Player 2
  // first.
  const Side& one = playingIsPlayerOne ? v.playing : v.other;
  const Side& two = playingIsPlayerOne ? v.other : v.playing;
  if (one.score >= winscore) return true;
  if (two.score >= winscore) return false;
  return std::nullopt;
}

}  // namespace

// The first matching foul wins, so a pocketed striker hides the other two.
Judgement Judge(Color own, const std::vector<Color>& board, const std::vector<Pocketed>& pocketed,
                bool queenAcquired) {
  // The counts before the shot: its pocketed pieces are still on the board; the queen counts for nobody.
  const int P = static_cast<int>(std::count(board.begin(), board.end(), own));
  const int O = static_cast<int>(
      std::count_if(board.begin(), board.end(), [own](Color c) { return c != own && c != Color::RED; }));
  if (Has(pocketed, Color::STRIKER_COLOR))
    return {Foul(P, O, true, std::string(STRIKER_LABEL)), STRIKER_FOUL};
  // Both remaining fouls need a side down to its last puck before the shot; with 4 and 3 left,
  // neither can apply.
  if (O != 1 && P != 1) return {Foul(P, O, false, ""), {}};
  int j = 0;  // own pieces pocketed
  int i = 0;  // the opponent's
  for (const Pocketed& p : pocketed) {
    if (p.color == Color::RED) continue;
    if (p.color == own) {
      ++j;
    } else {
      ++i;
    }
  }
  // queenAcquired is the state before this shot, so pocketing the queen together with the
  // opponent's last puck is still a foul.
  if (i == 1 && O == 1 && !queenAcquired)
    return {Foul(P, O, true, std::string(LAST_PUCK_LABEL)), LAST_PUCK_FOUL};
  if (QueenOn(board) && !Has(pocketed, Color::RED) && j == 1 && P == 1)
    return {Foul(P, O, true, std::string(FIRST_RED_LABEL)), FIRST_RED_FOUL};
  return {Foul(P, O, false, ""), {}};
}

Verdict JudgeShot(const Shot& shot) {
  Verdict v{.judgement = Judge(shot.playing.color, shot.board, shot.pocketed, shot.queenAcquired),
            .playing = shot.playing,
            .other = shot.other,
            .queenAcquired = shot.queenAcquired};
  // Reports that the foul path skips keep this value.
  v.fates.assign(shot.pocketed.size(), Fate::kIgnored);

  if (v.judgement.foul.isFoul) {
    bool queenOnBoard = QueenOn(shot.board);
    if (v.playing.playerPutQueen) {
      v.queenBackFirst = true;
      v.playing.playerPutQueen = false;
      // shot.board does not show this return, so the flag is set by hand; otherwise the opponent's
      // last puck could score below with the queen back in play.
      queenOnBoard = true;
    }
    for (std::size_t k = 0; k < shot.pocketed.size(); ++k) {
      const Pocketed& p = shot.pocketed[k];
      if (p.color == Color::STRIKER_COLOR || !p.present) continue;
      if (p.color == shot.playing.color || p.color == Color::RED) {
        v.fates[k] = Fate::kBackToCentre;
      } else if (v.judgement.foul.opponentCoinsCount == 1 && queenOnBoard) {
        // The opponent's last puck must wait on the board for the queen.
        v.fates[k] = Fate::kBackToCentre;
      } else {
        v.fates[k] = Fate::kScoredForOther;
        v.other.score += 1;
      }
    }
    // Own pucks pocketed in this foul earned nothing, so the point comes from earlier shots: 3
    // becomes 2, while 0 stays 0 and no puck is owed.
    if (v.playing.score >= 1) {
      v.penalty = true;
      v.playing.score -= 1;
    }
    v.next = Next::kPass;
    v.passDelay = NEXT_TURN_DELAY;
    v.winnerIsPlayerOne = Winner(v, shot.playingIsPlayerOne, shot.winscore);
    return v;
  }

  if (!shot.pocketed.empty()) {
    v.pocketedClean = true;
    bool ownScored = false;
    bool queenPocketed = false;
    bool token = shot.queenToken;
    for (std::size_t k = 0; k < shot.pocketed.size(); ++k) {
      const Pocketed& p = shot.pocketed[k];
      if (p.color == shot.playing.color) {
        v.fates[k] = Fate::kScoredForPlaying;
        v.playing.score += 1;
        ownScored = true;
      } else if (p.color == Color::RED) {
        v.fates[k] = Fate::kQueenPocketed;
        v.playing.playerPutQueen = true;
        queenPocketed = true;
        token = token || p.present;
      } else {
        // Only the opponent's pucks get here, since a pocketed striker is always judged a foul.
        v.fates[k] = Fate::kScoredForOther;
        v.other.score += 1;
      }
    }
    // Decided after the loop so that report order does not matter: an own puck before or after the
    // queen covers it in the same shot.
    if (ownScored && v.playing.playerPutQueen) {
      v.playing.playerPutQueen = false;
      v.next = Next::kSameSide;
      // Covered once its token is there to show it.
      if (token) {
        v.queenCovered = true;
        v.queenAcquired = true;
      }
    } else if (ownScored || queenPocketed) {
      // A queen pocketed alone leaves playerPutQueen set, which carries the need for a cover into
      // this side's next shot.
      v.next = Next::kSameSide;
    } else {
      if (v.playing.playerPutQueen) {
        v.queenBackAfter = true;
        v.playing.playerPutQueen = false;
      }
      v.next = Next::kPass;
    }
    v.passDelay = NEXT_TURN_DELAY;
    v.winnerIsPlayerOne = Winner(v, shot.playingIsPlayerOne, shot.winscore);
    return v;
  }

  // Nothing pocketed: no end-of-match check (nothing changed the scores).
  float delay = shot.delay;
  // A returning queen overrides the caller's delay: the 0 of an expired clock becomes 2 seconds.
  if (v.playing.playerPutQueen) {
    v.queenBackAfter = true;
    v.playing.playerPutQueen = false;
    delay = NEXT_TURN_DELAY;
  }
  v.next = Next::kPass;
  v.passDelay = delay;
  return v;
}

}  // namespace carrom::rules
