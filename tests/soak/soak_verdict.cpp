/*
 * Judges the outcomes of a soak in two passes. The first takes each player alone, counts how its
 * match went and compares its balance with the one ExpectedBalance works out from the same
 * outcome. The second takes the players grouped by room and compares the two views of each match.
 * Both passes add to one Verdict, where counts decide whether it is clean and the problem lines
 * explain them.
 */
#include "soak/soak_verdict.h"

#include <map>
#include <sstream>

namespace soak {
namespace {

std::string Describe(const PlayerOutcome& p) {
  std::ostringstream text;
  text << "player " << p.index << " (room " << (p.room.empty() ? "-" : p.room) << ", score " << p.playerScore
       << "-" << p.opponentScore << (p.over ? ", over" : "") << (p.won ? ", won" : "")
       << (p.opponentLeft ? ", opponent left" : "") << (p.disconnected ? ", disconnected: " + p.cause : "")
       << (p.deducted ? ", stake taken" : "") << (p.refund ? ", refund on" : "") << ")";
  return text.str();
}

std::string BalanceText(const Balance& b) {
  return "coins " + std::to_string(b.coins) + ", gems " + std::to_string(b.gems) + ", XP " +
         std::to_string(b.xp);
}

bool AtTheWhistle(const PlayerOutcome& p) {
  return p.over && !p.disconnected && !p.opponentLeft;
}

}  // namespace

// Replays the money steps in order from the balance before the match. With 5000 coins and a stake
// of 250, a win gives 5000 - 250 + 500 = 5250, a loss 4750, and a disconnect 5000 with the refund
// or 4750 without.
Balance ExpectedBalance(const PlayerOutcome& p) {
  Balance b{p.coinsBefore, p.gemsBefore, p.xpBefore};
  // The stake step runs even when the balance is short, but then takes nothing.
  if (p.deducted && p.coinsBefore >= p.stake) b.coins -= p.stake;
  // Depends on the stake step having run, not on coins having been taken: a winner who had 100
  // coins against a stake of 250 pays nothing and ends with 600.
  if (p.won && p.deducted) {
    b.coins += 2 * p.stake;
    b.gems += 1;
  }
  if (p.disconnected && p.refund && p.deducted) b.coins += p.stake;
  if (p.over) b.xp += p.won ? p.winXp : p.lostXp;
  return b;
}

Verdict Judge(const std::vector<PlayerOutcome>& players) {
  Verdict v;
  v.players = static_cast<int>(players.size());
  // Holds pointers into `players`, which stays unchanged for the whole call. The map is sorted, so
  // the second pass reports in order of room name.
  std::map<std::string, std::vector<const PlayerOutcome*>> rooms;
  for (const PlayerOutcome& p : players) {
    const auto problem = [&](const std::string& what) { v.problems.push_back(Describe(p) + ": " + what); };
    // A skipped player played nothing, so neither its balance nor its room is judged.
    if (p.skipped) {
      ++v.skipped;
      continue;
    }
    if (p.alone) ++v.alone;
    if (p.timedOut) {
      ++v.hangs;
      problem("hung: " + p.note);
    }
    if (p.turnLimit) {
      ++v.turnLimits;
      problem("the scripted player gave up after its most turns");
    }
    // A note from a hung player is already in its problem line above, and a lone searcher gets its
    // own line below. Other notes are listed without raising a count, so they do not affect
    // clean().
    if (!p.note.empty() && !p.timedOut && !p.alone) problem(p.note);
    if (p.alone) problem("searched alone until its limit");
    if (p.disconnected) ++v.disconnects;
    if (p.over && p.won && p.opponentLeft) ++v.forfeits;
    if (!p.met && !p.timedOut) ++v.neverMet;
    const Balance expected = ExpectedBalance(p);
    const Balance actual{p.coinsAfter, p.gemsAfter, p.xpAfter};
    // One wrong balance per player, even when coins, gems and XP all differ.
    if (actual != expected) {
      ++v.wrongBalances;
      problem("balance " + BalanceText(actual) + ", the rules say " + BalanceText(expected));
    }
    if (p.met && !p.room.empty()) rooms[p.room].push_back(&p);
  }

  for (const auto& [name, sides] : rooms) {
    // The rooms with a single reporter that have an explanation come first; what is left falls
    // through to the unpaired check.
    if (sides.size() == 1 && sides[0]->disconnected) {
      // A device that began a match on its own stale view of a room it had already lost (the service had
      // let it go while it stood still): its disconnect handling ends it, and its balance is judged above.
      ++v.brokenOff;
      continue;
    }
    if (sides.size() == 1 && sides[0]->won && sides[0]->opponentLeft) {
      ++v.mismatches;
      v.problems.push_back(Describe(*sides[0]) +
                           ": won because the opponent left a match the opponent never saw begin");
      continue;
    }
    // Counts players, not rooms: three players reporting one room add 3.
    if (sides.size() != 2) {
      v.unpaired += static_cast<int>(sides.size());
      for (const PlayerOutcome* p : sides)
        v.problems.push_back(Describe(*p) + ": " + std::to_string(sides.size()) +
                             " players reported this room");
      continue;
    }
    ++v.matches;
    const PlayerOutcome& a = *sides[0];
    const PlayerOutcome& b = *sides[1];
    const auto mismatch = [&](const std::string& what) {
      ++v.mismatches;
      v.problems.push_back("room " + name + ": " + what + ": " + Describe(a) + "; " + Describe(b));
    };
    // Tested before the whistle check, because two players who each won by forfeit are not at the
    // whistle and would otherwise pass as a broken-off match.
    if (a.won && b.won) {
      mismatch("both devices won");
    } else if (AtTheWhistle(a) && AtTheWhistle(b)) {
      ++v.completed;
      // A chain, so a match adds at most one mismatch. Scores are compared crosswise, since each
      // device lists its own score first: 2-0 on one must be 0-2 on the other.
      if (a.playerScore != b.opponentScore || a.opponentScore != b.playerScore) {
        mismatch("the two devices end with different scores");
      } else if (a.won == b.won) {
        // Two winners were caught above, so equal flags here mean that neither side won.
        mismatch("no single winner");
      } else if (std::max(a.playerScore, a.opponentScore) != a.winningScore) {
        mismatch("the match ended short of the winning score");
      }
    } else if (a.disconnected || b.disconnected || a.opponentLeft || b.opponentLeft) {
      ++v.brokenOff;
    }
    // Anything else is one side's hang, already counted.
  }
  return v;
}

}  // namespace soak
