#pragma once
// The judgement of one carrom shot. The counts are the pucks of each colour on the board before the shot
// (the queen left out); `message` is a short label, while what the players read is the foul text on the
// screen.

#include <string>
#include <utility>

namespace carrom {

struct Foul {
  Foul(int playerCoins, int opponentCoins, bool foul, std::string label)
      : playerCoinsCount(playerCoins),
        opponentCoinsCount(opponentCoins),
        isFoul(foul),
        message(std::move(label)) {}

  int playerCoinsCount;
  int opponentCoinsCount;
  bool isFoul;
  std::string message;
};

}  // namespace carrom
