#pragma once
// The verdict on a soak's players: each balance against the money rules of the way its match ended, and
// each match, seen from its two devices, against the other side's view. A match ends at the final whistle
// with the same score on both devices, or in the disconnect handling (a lost service, an opponent who
// left); a player that got neither within its limit hung.

#include <string>
#include <vector>

#include "soak/soak_player.h"

namespace soak {

// What a player's coins, gems and XP must be after its match: the stake taken when the match began (if
// the balance covered it), twice the stake and a gem for a win (by score or because the opponent left),
// the stake back after a disconnect when the refund is on and the stake step ran, XP for a match that
// reached its end.
struct Balance {
  int coins = 0;
  int gems = 0;
  int xp = 0;
  bool operator==(const Balance&) const = default;
};
Balance ExpectedBalance(const PlayerOutcome& player);

struct Verdict {
  int players = 0;
  int matches = 0;    // matches that began (both devices saw the opponent arrive)
  int completed = 0;  // ... and ended at the final whistle on both, with the same score
  // ... and ended in the disconnect handling on at least one of them (or on the one device that began
  // it, when the other had already gone)
  int brokenOff = 0;
  int forfeits = 0;     // players who won because the opponent left
  int disconnects = 0;  // players who saw the disconnect panel
  int neverMet = 0;     // players whose match never began (the service went while they searched)
  int alone = 0;        // players that searched to their limit with nobody to meet
  int skipped = 0;      // players never launched: the soak's time for launches was up
  int hangs = 0;        // players with neither an end nor a disconnect within their limit
  int turnLimits = 0;   // players whose scripted player gave up after its most turns
  // Matches whose two devices disagree (scores, winners), and wins by forfeit of a match the opponent
  // never saw begin.
  int mismatches = 0;
  int wrongBalances = 0;              // players whose balance breaks the money rules
  int unpaired = 0;                   // players whose match began in a room no other player reported
  std::vector<std::string> problems;  // one line for each fault found, in player order

  bool clean() const {
    // One player may be the odd one out; two alone at the end were two searchers that never met.
    return hangs == 0 && alone <= 1 && turnLimits == 0 && mismatches == 0 && wrongBalances == 0 &&
           unpaired == 0;
  }
};

Verdict Judge(const std::vector<PlayerOutcome>& players);

}  // namespace soak
