// The offline carrom match's rules on their own: a shot at rest in, its verdict out. The board is given as
// the pieces left on it (the shot's pocketed pieces among them, as the controller keeps them until the
// shot is judged). The same rules through the real scene, physics and pointer are carrom_rules_test.
#include "carrom/offline_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace carrom::rules {
namespace {

// Checks the offline carrom verdict as a pure calculation, with no scene or clock involved. Each
// table row gives the state before a shot and the verdict expected after it; ShotOf turns the
// first half into a Shot, JudgeShot judges it, and the test compares the result with the second
// half field by field. A second test calls Judge directly, to pin down how pieces are counted and
// which label each foul carries. The rows share no state, so their order does not matter.
constexpr Color W = Color::WHITE;
constexpr Color B = Color::BLACK;
constexpr Color R = Color::RED;
constexpr Color S = Color::STRIKER_COLOR;

using F = Fate;

// One row of the table. The defaults describe an opening position and a shot that pockets nothing,
// so a row names only what differs from that. Designated initializers must follow declaration
// order, so moving a member here breaks the rows that name it, and a new member needs a default
// that keeps the existing rows true.
struct Case {
  const char* name;
  // Before: Player 1 (white) plays unless `blackPlays`.
  bool blackPlays = false;
  int playingScore = 0;
  int otherScore = 0;
  bool queenPending = false;  // the playing side pocketed the queen earlier and has not covered it
  // The rows set this together with queenPending; a row that sets only one of them would describe
  // a state this table does not otherwise cover.
  bool queenToken = false;
  bool queenCovered = false;
  int ownOnBoard = 9;  // the playing side's pieces on the board, this shot's pocketed ones among them
  int otherOnBoard = 9;
  bool queenOnBoard = true;
  std::vector<Pocketed> pocketed{};
  // Zero stands for a clock that ran out. It is an input only: the expected wait is passDelay, and
  // the two differ when a pending queen has to go back first.
  float delay = NEXT_TURN_DELAY;
  // After.
  std::string_view foulText = "";
  // One fate for each entry of pocketed, in the same order. For example, pocketed W, S, B with
  // white playing and a striker foul gives back to centre, ignored, scored for other.
  std::vector<Fate> fates{};
  bool penalty = false;
  // Expected when a foul returns a queen pending from an earlier shot. A turn lost without a foul
  // returns it through queenBackAfter instead, so no row expects both.
  bool queenBackFirst = false;
  bool queenCoveredNow = false;
  bool queenBackAfter = false;
  Next next = Next::kPass;
  float passDelay = NEXT_TURN_DELAY;
  int playingAfter = 0;
  int otherAfter = 0;
  bool queenPendingAfter = false;
  // Empty means the match goes on. The value names Player 1 or Player 2, not the side that shot:
  // with black playing, a win for white is still true.
  std::optional<bool> winnerIsPlayerOne{};
};

Shot ShotOf(const Case& c) {
  Shot shot;
  // Playing and other are relative to the shooter, so blackPlays swaps the colours while the
  // scores stay with their roles. Only the playing side can have a pending queen here.
  shot.playing = {c.blackPlays ? B : W, c.playingScore, c.queenPending};
  shot.other = {c.blackPlays ? W : B, c.otherScore, false};
  shot.playingIsPlayerOne = !c.blackPlays;
  // The counts must not be negative, since the cast would turn a negative number into an enormous
  // size.
  shot.board.assign(static_cast<std::size_t>(c.ownOnBoard), shot.playing.color);
  shot.board.insert(shot.board.end(), static_cast<std::size_t>(c.otherOnBoard), shot.other.color);
  // A queen pocketed by this very shot still counts as on the board, so such a row leaves
  // queenOnBoard true; it is false only when the queen left in an earlier shot.
  if (c.queenOnBoard) shot.board.push_back(R);
  shot.pocketed = c.pocketed;
  shot.queenAcquired = c.queenCovered;
  shot.queenToken = c.queenToken;
  // With 9 to win, a side on 8 that scores its last puck reaches 9 and ends the match.
  shot.winscore = 9;
  shot.delay = c.delay;
  return shot;
}

const Case kCases[] = {
    {.name = "nothing pocketed passes after two seconds"},
    {.name = "a clock that ran out passes at once", .delay = 0, .passDelay = 0},
    {.name = "a clock that ran out with the queen pending returns it and passes after two seconds",
     .queenPending = true,
     .queenToken = true,
     .queenOnBoard = false,
     .delay = 0,
     .queenBackAfter = true},
    {.name = "an own puck scores and keeps the turn",
     .pocketed = {{W}},
     .fates = {F::kScoredForPlaying},
     .next = Next::kSameSide,
     .playingAfter = 1},
    {.name = "an opponent puck alone credits the opponent and passes",
     .pocketed = {{B}},
     .fates = {F::kScoredForOther},
     .otherAfter = 1},
    {.name = "own and opponent pucks credit both and keep the turn",
     .pocketed = {{B}, {W}},
     .fates = {F::kScoredForOther, F::kScoredForPlaying},
     .next = Next::kSameSide,
     .playingAfter = 1,
     .otherAfter = 1},
    {.name = "the queen alone keeps the turn and waits for its cover",
     .pocketed = {{R}},
     .fates = {F::kQueenPocketed},
     .next = Next::kSameSide,
     .queenPendingAfter = true},
    {.name = "an own puck with the queen covers it at once",
     .pocketed = {{R}, {W}},
     .fates = {F::kQueenPocketed, F::kScoredForPlaying},
     .queenCoveredNow = true,
     .next = Next::kSameSide,
     .playingAfter = 1},
    {.name = "an own puck in the shot after the queen covers it",
     .queenPending = true,
     .queenToken = true,
     .queenOnBoard = false,
     .pocketed = {{W}},
     .fates = {F::kScoredForPlaying},
     .queenCoveredNow = true,
     .next = Next::kSameSide,
     .playingAfter = 1},
    {.name = "only opponent pucks after the queen return it and pass",
     .queenPending = true,
     .queenToken = true,
     .queenOnBoard = false,
     .pocketed = {{B}},
     .fates = {F::kScoredForOther},
     .queenBackAfter = true,
     .otherAfter = 1},
    {.name = "the striker is a foul; no points, no penalty",
     .pocketed = {{S}},
     .foulText = STRIKER_FOUL,
     .fates = {F::kIgnored}},
    {.name = "the striker with points costs one and sends the own pucks back",
     .playingScore = 2,
     .ownOnBoard = 7,
     .pocketed = {{W}, {S}, {B}},
     .foulText = STRIKER_FOUL,
     .fates = {F::kBackToCentre, F::kIgnored, F::kScoredForOther},
     .penalty = true,
     .playingAfter = 1,
     .otherAfter = 1},
    {.name = "a foul with the queen pending returns it first, then the penalty",
     .playingScore = 1,
     .queenPending = true,
     .queenToken = true,
     .ownOnBoard = 8,
     .queenOnBoard = false,
     .pocketed = {{S}},
     .foulText = STRIKER_FOUL,
     .fates = {F::kIgnored},
     .penalty = true,
     .queenBackFirst = true},
    {.name = "the opponent's last puck before the cover is a foul and it comes back to the queen",
     .otherScore = 8,
     .otherOnBoard = 1,
     .pocketed = {{B}},
     .foulText = LAST_PUCK_FOUL,
     .fates = {F::kBackToCentre},
     .otherAfter = 8},
    {.name = "the opponent's last puck while the queen is pending is a foul and comes back with the queen",
     .otherScore = 8,
     .queenPending = true,
     .queenToken = true,
     .otherOnBoard = 1,
     .queenOnBoard = false,
     .pocketed = {{B}},
     .foulText = LAST_PUCK_FOUL,
     .fates = {F::kBackToCentre},
     .queenBackFirst = true,
     .otherAfter = 8},
    {.name = "the opponent's last puck with the queen pocketed in the same shot is a foul; both come back",
     .otherScore = 8,
     .otherOnBoard = 1,
     .pocketed = {{R}, {B}},
     .foulText = LAST_PUCK_FOUL,
     .fates = {F::kBackToCentre, F::kBackToCentre},
     .otherAfter = 8},
    {.name = "the own last puck with the queen on the board is a foul with a penalty",
     .blackPlays = true,
     .playingScore = 8,
     .ownOnBoard = 1,
     .pocketed = {{B}},
     .foulText = FIRST_RED_FOUL,
     .fates = {F::kBackToCentre},
     .penalty = true,
     .playingAfter = 7},
    {.name = "the own last puck with the queen wins",
     .playingScore = 8,
     .ownOnBoard = 1,
     .pocketed = {{W}, {R}},
     .fates = {F::kScoredForPlaying, F::kQueenPocketed},
     .queenCoveredNow = true,
     .next = Next::kSameSide,
     .playingAfter = 9,
     .winnerIsPlayerOne = true},
    {.name = "after the cover the opponent's last puck is theirs and wins for them",
     .blackPlays = true,
     .otherScore = 8,
     .queenCovered = true,
     .otherOnBoard = 1,
     .queenOnBoard = false,
     .pocketed = {{W}},
     .fates = {F::kScoredForOther},
     .otherAfter = 9,
     .winnerIsPlayerOne = true},
    {.name = "both sides reaching the winning score in one shot: Player 1 wins even when Player 2 shot",
     .blackPlays = true,
     .playingScore = 8,
     .otherScore = 8,
     .queenCovered = true,
     .ownOnBoard = 1,
     .otherOnBoard = 1,
     .queenOnBoard = false,
     .pocketed = {{W}, {B}},
     .fates = {F::kScoredForOther, F::kScoredForPlaying},
     .next = Next::kSameSide,
     .playingAfter = 9,
     .otherAfter = 9,
     .winnerIsPlayerOne = true},
    {.name = "a foul skips a report of a piece that is gone",
     .playingScore = 1,
     .pocketed = {{W, false}, {S}},
     .foulText = STRIKER_FOUL,
     .fates = {F::kIgnored, F::kIgnored},
     .penalty = true},
};

TEST(OfflineRules, EveryShotAtRestGetsItsVerdict) {
  for (const Case& c : kCases) {
    // The expectations below do not stop the loop, so the row's name is attached to each failure
    // to tell which shot it came from.
    SCOPED_TRACE(c.name);
    const Verdict v = JudgeShot(ShotOf(c));
    EXPECT_EQ(v.judgement.foul.isFoul, !c.foulText.empty());
    EXPECT_EQ(v.judgement.text, c.foulText);
    EXPECT_EQ(v.fates, c.fates);
    EXPECT_EQ(v.penalty, c.penalty);
    EXPECT_EQ(v.queenBackFirst, c.queenBackFirst);
    EXPECT_EQ(v.queenCovered, c.queenCoveredNow);
    // Once covered, the queen stays covered: the flag must survive a later shot as well as turn on
    // in the shot that covers it.
    EXPECT_EQ(v.queenAcquired, c.queenCovered || c.queenCoveredNow);
    EXPECT_EQ(v.queenBackAfter, c.queenBackAfter);
    EXPECT_EQ(v.next, c.next);
    // The delay has meaning only when the turn passes, so it is not compared for a side that
    // shoots again.
    if (c.next == Next::kPass) {
      EXPECT_EQ(v.passDelay, c.passDelay);
    }
    EXPECT_EQ(v.playing.score, c.playingAfter);
    EXPECT_EQ(v.other.score, c.otherAfter);
    EXPECT_EQ(v.playing.playerPutQueen, c.queenPendingAfter);
    EXPECT_EQ(v.winnerIsPlayerOne, c.winnerIsPlayerOne);
    // Clean means no foul and at least one piece pocketed, whoever owns it: an opponent puck alone
    // counts, an empty shot does not.
    EXPECT_EQ(v.pocketedClean, c.foulText.empty() && !c.pocketed.empty());
  }
}

TEST(OfflineRules, TheJudgementCountsThePiecesBeforeTheShotAndLeavesTheQueenOut) {
  struct Count {
    const char* name;
    std::vector<Color> board;
    std::vector<Pocketed> pocketed;
    int own, other;
  };
  const Count counts[] = {
      {"a full board", std::vector<Color>{W, W, B, R}, {}, 2, 1},
      {"the shot's pieces still count", std::vector<Color>{W, B, B, R}, {{B}, {W}}, 1, 2},
      {"no queen", std::vector<Color>{W, W, W, B}, {}, 3, 1},
  };
  for (const Count& c : counts) {
    // Own is white, the first argument. In the second row W, B, B, R with B and W pocketed must
    // give 1 and 2; subtracting the pocketed pieces would give 0 and 1.
    const Judgement j = Judge(W, c.board, c.pocketed, /*queenAcquired=*/true);
    EXPECT_EQ(j.foul.playerCoinsCount, c.own) << c.name;
    EXPECT_EQ(j.foul.opponentCoinsCount, c.other) << c.name;
  }
  // The queen is not yet acquired in these three calls, which the last two depend on: each pockets
  // the only puck of a colour while the queen is still on the board. Black's only puck gives the
  // last-puck label, white's own gives the first-red label.
  EXPECT_EQ(Judge(W, {W, B}, {{S}}, false).foul.message, STRIKER_LABEL);
  EXPECT_EQ(Judge(W, {W, W, B, R}, {{B}}, false).foul.message, LAST_PUCK_LABEL);
  EXPECT_EQ(Judge(W, {W, B, B, R}, {{W}}, false).foul.message, FIRST_RED_LABEL);
}

}  // namespace
}  // namespace carrom::rules
