#pragma once
// What the advert manager asks of the online match's controller once a rewarded video watched in the
// match has paid out (the advert manager calls it on the main thread, the frame after the video's
// reward).

#include <cstdint>

namespace core {

class AdvertRewardReceiver {
 public:
  virtual ~AdvertRewardReceiver() = default;

  // The winner's double-coins video was watched: pay the doubled winnings and say so. `xp` is the XP
  // the video earns, which the advert manager grants itself.
  virtual void showDoubledCoins(int32_t xp) = 0;
  // A plain rewarded video was watched in the match: `coins` have already been credited.
  virtual void showCoinRewardPanel(int32_t coins, int32_t xp) = 0;
};

}  // namespace core
