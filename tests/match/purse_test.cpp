// A match's money without a scene: the stake step, the win reward and the refund on a real profile
// store, from ordinary balances to ones at the top of the range and damaged ones.
#include "match/purse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "core/profile_keys.h"
#include "platform/prefs.h"

namespace match {
namespace {

using GameMode = core::LevelManager::GameMode;

// The ends of the stored balance type: adding to the top one or subtracting from the bottom one in
// 32 bits would overflow, so cases start there.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct Balances {
  std::optional<int32_t> coins;  // unset: absent from the profile
  int32_t gems = 10;
};

// Each call opens its own in-memory store, so no balance carries over from one case to the next.
std::unique_ptr<engine::Prefs> Profile(const Balances& b) {
  auto prefs = engine::Prefs::OpenInMemory();
  // An unset balance writes nothing, which leaves the key missing; writing 0 instead would test an
  // empty purse, not the fallback.
  if (b.coins) core::profile::SetInt(*prefs, core::profile::COINS, *b.coins);
  core::profile::SetInt(*prefs, core::profile::GEMS, b.gems);
  return prefs;
}

int32_t Coins(const engine::Prefs& prefs) {
  return core::profile::GetInt(prefs, core::profile::COINS);
}
int32_t Gems(const engine::Prefs& prefs) {
  return core::profile::GetInt(prefs, core::profile::GEMS);
}

TEST(Purse, AWonRandomMatchTakesTheStakeAndPaysTwiceItAndOneGemWithoutWrapping) {
  struct Case {
    const char* name;
    Balances before;
    int32_t stake;
    bool taken;
    // Worked by hand: 249 coins cannot cover a stake of 250, so nothing is taken and the win of
    // 500 makes 749.
    int32_t coinsAfter;  // after the stake step and the win
    int32_t gemsAfter;
  };
  // The absent balance's sum begins at 5000, so this row also pins the fallback for coins. The
  // damaged rows end at exactly 500 coins and 1 gem, so a negative balance counts as zero when
  // paid.
  const Case cases[] = {
      {"an ordinary balance", {5000, 10}, 250, true, 5000 - 250 + 500, 11},
      {"an absent balance starts from its fallback", {std::nullopt, 10}, 250, true, 5000 - 250 + 500, 11},
      {"a balance equal to the stake", {250, 10}, 250, true, 500, 11},
      {"a balance below the stake keeps it and still wins", {249, 10}, 250, false, 249 + 500, 11},
      {"no stake", {5000, 10}, 0, true, 5000, 11},
      {"balances at the top stay there", {kMax, kMax}, 250, true, kMax, kMax},
      {"the largest stake at the top", {kMax, kMax - 1}, 50000, true, kMax, kMax},
      {"a damaged negative balance takes nothing and is paid in full", {-5, -3}, 250, false, 500, 1},
      {"the most negative stored values", {kMin, kMin}, 250, false, 500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prefs = Profile(c.before);
    // Read back through the profile instead of from the case, so an absent balance yields its
    // fallback here.
    const int32_t start = Coins(*prefs);
    const std::optional<int32_t> afterStake = purse::TakeStake(*prefs, c.stake);
    // A mismatch here ends the whole test, so later cases do not run.
    ASSERT_EQ(afterStake.has_value(), c.taken);
    if (afterStake) {
      EXPECT_EQ(*afterStake, start - c.stake);
      EXPECT_EQ(Coins(*prefs), *afterStake);
    } else {
      EXPECT_EQ(Coins(*prefs), start) << "a stake that is not taken changes nothing";
    }
    // The win is paid even when no stake was taken; whether a match pays at all is PaysWin's
    // decision, tested separately.
    EXPECT_EQ(purse::PayWin(*prefs, purse::WinReward(c.stake)), c.coinsAfter);
    EXPECT_EQ(Coins(*prefs), c.coinsAfter);
    EXPECT_EQ(Gems(*prefs), c.gemsAfter);
  }
}

TEST(Purse, TheRewardIsTwiceTheStakeWithinABalancesRange) {
  EXPECT_EQ(purse::WinReward(250), 500);
  EXPECT_EQ(purse::WinReward(50000), 100000);
  // Half the maximum, rounded down, plus one is 1073741824; twice that is one more than an int32_t
  // holds, so this is the smallest stake that needs the cap.
  EXPECT_EQ(purse::WinReward(kMax / 2 + 1), kMax) << "a stake setting near the top";
  EXPECT_EQ(purse::WinReward(-5), 0) << "a negative stake setting pays nothing";
}

TEST(Purse, OnlyARandomMatchWhoseStakeStepRanPays) {
  EXPECT_TRUE(purse::PaysWin(true, GameMode::MULTIPLAYER));
  EXPECT_FALSE(purse::PaysWin(false, GameMode::MULTIPLAYER)) << "a win reported before the match began";
  EXPECT_FALSE(purse::PaysWin(true, GameMode::CREATE_ROOM));
  EXPECT_FALSE(purse::PaysWin(true, GameMode::JOIN_ROOM));
}

TEST(Purse, ARefundGivesBackWhatWasTakenAndStopsAtTheTop) {
  const auto prefs = Profile({5000, 10});
  // An empty result compares unequal to 2500, so a refused stake fails here before any refund.
  ASSERT_EQ(purse::TakeStake(*prefs, 2500), 2500);
  EXPECT_EQ(purse::RefundStake(*prefs, 2500), 5000);

  // The balance may have grown in between (a cloud merge, a reward elsewhere).
  core::profile::SetInt(*prefs, core::profile::COINS, kMax - 100);
  // The plain sum would be 2400 above the maximum.
  EXPECT_EQ(purse::RefundStake(*prefs, 2500), kMax);
  EXPECT_EQ(Gems(*prefs), 10) << "a refund pays no gem";
}

}  // namespace
}  // namespace match
