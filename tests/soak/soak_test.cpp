// The soak, small: a few whole matches through the fault stage with the service killed and started
// again while they play, and the verdict that judges them, on outcomes made to break each rule.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "soak/soak_run.h"
#include "soak/soak_verdict.h"

namespace {

using namespace std::chrono_literals;

// Builds one side of a match that ended at the whistle, with a balance that already satisfies
// ExpectedBalance, so a case has to spoil only what it tests. With a stake of 250, Finished(0,
// "r1", 2, 0) ends with 5250 coins, 11 gems and 50 XP, and Finished(1, "r1", 0, 2) with 4750
// coins, 10 gems and 25 XP. A 0-0 score counts as a loss here, because won needs mine > theirs.
soak::PlayerOutcome Finished(int index, const std::string& room, int mine, int theirs) {
  soak::PlayerOutcome p;
  p.index = index;
  p.room = room;
  p.launched = p.met = p.over = p.deducted = true;
  p.won = mine > theirs;
  p.playerScore = mine;
  p.opponentScore = theirs;
  p.winningScore = 2;
  p.stake = 250;
  p.coinsBefore = p.coinsAfter = 5000;
  p.gemsBefore = p.gemsAfter = 10;
  p.winXp = 50;
  p.lostXp = 25;
  p.coinsAfter += p.won ? 250 : -250;
  p.gemsAfter += p.won ? 1 : 0;
  p.xpAfter = p.won ? 50 : 25;
  return p;
}

TEST(SoakVerdict, HoldsEveryMatchAndBalanceToTheRules) {
  struct Case {
    const char* name;
    std::function<void(std::vector<soak::PlayerOutcome>&)> change;
    bool clean;
    int soak::Verdict::*count;  // the count that must be 1 (none for a clean case)
  };
  // Turns either side of a finished match into a lost connection. The stake step stays done, so
  // the rules give 5000 - 250 + 250 = 5000 coins with the refund and 4750 without. XP goes back to
  // 0 because a match that is not over pays none.
  const auto disconnect = [](soak::PlayerOutcome& p, bool refund) {
    p.over = p.won = false;
    p.disconnected = true;
    p.refund = refund;
    p.playerScore = 1;
    p.coinsAfter = refund ? 5000 : 4750;
    p.gemsAfter = 10;
    p.xpAfter = 0;
  };
  // A case names one count, though its change may disturb others: making player 1 a second winner
  // also leaves it with 4750 coins where a win calls for 5250, and the test looks just at
  // mismatches.
  const Case cases[] = {
      {"a match to the whistle", [](auto&) {}, true, nullptr},
      {"scores that disagree", [](auto& m) { m[1].playerScore = 1; }, false, &soak::Verdict::mismatches},
      {"two winners", [](auto& m) { m[1].won = true; }, false, &soak::Verdict::mismatches},
      {"a win paid twice", [](auto& m) { m[0].coinsAfter += 500; }, false, &soak::Verdict::wrongBalances},
      {"a lost service with the refund", [&](auto& m) { disconnect(m[0], true), disconnect(m[1], true); },
       true, nullptr},
      {"a lost service, no refund", [&](auto& m) { disconnect(m[0], false), disconnect(m[1], false); }, true,
       nullptr},
      {"a refund without the setting",
       [&](auto& m) {
         disconnect(m[0], false), disconnect(m[1], false);
         // With the refund off and the stake taken, 4750 is expected, so 5000 is wrong for this
         // one player.
         m[1].coinsAfter = 5000;
       },
       false, &soak::Verdict::wrongBalances},
      {"a forfeit",
       [&](auto& m) {
         disconnect(m[0], true);
         // The 0-0 outcome comes back with a loser's figures, so the win, coins, gems and XP are
         // all overwritten below to those of a winner whose opponent left.
         m[1] = Finished(1, "r1", 0, 0);
         m[1].won = m[1].opponentLeft = true;
         m[1].coinsAfter = 5250, m[1].gemsAfter = 11, m[1].xpAfter = 50;
       },
       true, nullptr},
      {"a device that hung", [](auto& m) { m[1].over = false, m[1].timedOut = true, m[1].xpAfter = 0; },
       false, &soak::Verdict::hangs},
      {"a room seen from one side", [](auto& m) { m[1].room.clear(); }, false, &soak::Verdict::unpaired},
      {"a match begun alone on a connection already lost",
       [&](auto& m) {
         disconnect(m[0], true);
         // Player 1 never met anyone and paid nothing, so it stays out of the room pairing and
         // keeps its 5000 coins. Player 0 is then alone in r1, and its disconnect makes that a
         // broken-off match, not an unpaired one.
         m[1].met = false, m[1].room.clear(), m[1].over = m[1].deducted = false;
         m[1].coinsAfter = 5000, m[1].xpAfter = 0;
       },
       true, nullptr},
      {"a forfeit win of a match the opponent never saw begin",
       [](auto& m) {
         m[0] = Finished(0, "r1", 0, 0);
         m[0].won = m[0].opponentLeft = true;
         m[0].coinsAfter = 5250, m[0].gemsAfter = 11, m[0].xpAfter = 50;
         // The same lone room as above, except that the player left in it claims a win by forfeit,
         // which Judge counts as a mismatch.
         m[1].met = false, m[1].room.clear(), m[1].over = m[1].deducted = false;
         m[1].coinsAfter = 5000, m[1].xpAfter = 0;
       },
       false, &soak::Verdict::mismatches},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh players for each case: player 0 beats player 1 by 2-0 in room r1, a pair that Judge
    // finds clean until the change is applied.
    std::vector<soak::PlayerOutcome> players = {Finished(0, "r1", 2, 0), Finished(1, "r1", 0, 2)};
    c.change(players);
    const soak::Verdict v = soak::Judge(players);
    EXPECT_EQ(v.clean(), c.clean);
    if (c.count) {
      EXPECT_EQ(v.*(c.count), 1);
    }
    // A match is counted when two players report the room, so the clean case in which player 1
    // never met anyone has none.
    if (c.clean && players[1].met) {
      EXPECT_EQ(v.matches, 1);
    }
  }
}

TEST(Soak, AFewMatchesThroughFaultsAndARestartEndAtTheWhistleOrInTheDisconnectHandling) {
  soak::SoakSettings settings;
  settings.matches = 3;
  settings.concurrency = 2;  // two matches in play when the service goes; the third meets the new one
  settings.rounds = 2;       // a match to one goal: the debug build is slow
  settings.restarts = 1;
  settings.restartAfterTurns = 3;
  // Loss, duplication and reordering run at 3 in 100, above the defaults, as the checks at the end
  // need at least one of each in both directions of a short run.
  settings.faults = {.delay = 10ms, .jitter = 15ms, .loss = 0.03, .duplicate = 0.03, .reorder = 0.03};
  settings.playerLimit = 600s;
  const soak::SoakReport report = soak::RunSoak(settings, std::cout);
  soak::PrintReport(report, std::cout);

  EXPECT_TRUE(report.clean());
  EXPECT_EQ(report.restarts, 1);
  // Two players for each of the three matches. Judge counts skipped players here as well, so this
  // alone does not show that all six played.
  EXPECT_EQ(report.verdict.players, 6);
  EXPECT_GE(report.verdict.completed, 1) << "the match after the restart plays to the whistle";
  EXPECT_GE(report.verdict.disconnects, 2) << "the restart broke matches off";
  for (const support::DirectionCounts& d : {report.faults.toService, report.faults.toClient}) {
    EXPECT_GT(d.lost, 0u);
    EXPECT_GT(d.duplicated, 0u);
    EXPECT_GT(d.reordered, 0u);
    EXPECT_GT(d.delayed, 0u);
  }
}

}  // namespace
