#pragma once
// The rules of the offline carrom match as plain code: what one shot at rest means. The controller
// (OfflineGameManager) hands in the board as colours and the shot's pocket reports, and plays out the
// verdict on the screen: the flights, the sounds, the texts, the turn. Nothing here touches a scene.
//
// A shot ends in one of three ways: a foul (the pocketed own pucks and the queen go back to the centre,
// the opponent keeps its pucks, a side with points pays one back as a penalty), a clean shot that pocketed
// something (own pucks score and keep the turn, the queen waits to be covered by an own puck in the same
// or the next shot), or a clean shot that pocketed nothing (the turn passes, and an uncovered queen goes
// back).

#include <optional>
#include <string_view>
#include <vector>

#include "carrom/foul.h"
#include "carrom/puck_color.h"

namespace carrom::rules {

using Color = PuckColor::Color;

// What the players read on the foul banner, and the judgement's short labels.
inline constexpr std::string_view STRIKER_FOUL = "You cannot put the Striker";
inline constexpr std::string_view STRIKER_LABEL = "Foul";
inline constexpr std::string_view LAST_PUCK_FOUL =
    "Putting opponent's last puck when\n Red is not recovered is Foul";
inline constexpr std::string_view LAST_PUCK_LABEL =
    "Plotting opponent's last puck when\n Red is not recovered is Foul";
inline constexpr std::string_view FIRST_RED_FOUL = "First Put Red Puck";
inline constexpr std::string_view FIRST_RED_LABEL = "First Put Queen(Red) Puck";

// Seconds before the turn passes after a settled shot (the clock's expiry passes it at once).
inline constexpr float NEXT_TURN_DELAY = 2.0f;

// One side of the match.
struct Side {
  Color color = Color::WHITE;
  int score = 0;                // pucks of this side's colour that left the board in its favour
  bool playerPutQueen = false;  // pocketed the queen and not yet covered it
};

// One pocket report of the shot. `present`: the pocketed piece still exists (a report of a piece that is
// gone counts for the score but has nothing left to move).
struct Pocketed {
  Color color = Color::WHITE;
  bool present = true;
};

// The judgement of the shot: the foul record and the text for the foul banner (empty when clean).
struct Judgement {
  Foul foul;
  std::string_view text;
};

// `board`: the colours of the pieces on the board, the ones pocketed in this shot still among them.
Judgement Judge(Color own, const std::vector<Color>& board, const std::vector<Pocketed>& pocketed,
                bool queenAcquired);

// Everything a shot's verdict depends on.
struct Shot {
  Side playing;
  Side other;
  bool playingIsPlayerOne = true;
  std::vector<Color> board;  // as for Judge
  std::vector<Pocketed> pocketed;
  bool queenAcquired = false;  // the queen has been covered (by either side) earlier in the match
  bool queenToken = false;     // the token of a pocketed, uncovered queen is shown
  int winscore = 9;
  float delay = NEXT_TURN_DELAY;  // before a clean, empty shot passes the turn: 0 when the clock ran out
};

// What becomes of one pocketed piece.
enum class Fate {
  kIgnored,           // the striker (brought back by its own animator), or a piece that is gone
  kBackToCentre,      // into play again at the centre
  kScoredForPlaying,  // off the board, one point for the playing side
  kScoredForOther,    // off the board, one point for the other side
  kQueenPocketed,     // off the board into the token, waiting for its cover
};

enum class Next {
  kSameSide,  // the playing side plays again: its clock restarts and its striker moves back
  kPass,      // the turn passes after `passDelay`, unless the match is over
};

struct Verdict {
  Judgement judgement;
  bool queenBackFirst = false;  // the pending queen goes back to the centre before the reports
  std::vector<Fate> fates{};    // one per report, in order
  bool penalty = false;         // one of the playing side's pucks goes back to the centre
  bool queenCovered = false;    // "Red recovered": the token turns white and stays
  bool queenBackAfter = false;  // "Red not recovered": the queen goes back after the reports
  Next next = Next::kPass;
  float passDelay = NEXT_TURN_DELAY;
  bool pocketedClean = false;  // a clean shot that pocketed something (the controller's flag)
  // Set when the shot ends the match (asked after a foul and after a clean shot that pocketed something).
  std::optional<bool> winnerIsPlayerOne{};
  // The state after the shot.
  Side playing;
  Side other;
  bool queenAcquired = false;
};

Verdict JudgeShot(const Shot& shot);

}  // namespace carrom::rules
