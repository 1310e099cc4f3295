// The balance rule: every change of coins, gems, freezes and XP stays within [0, INT32_MAX], and a
// negative stored value (a damaged profile) counts as none.
#include "core/balance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/profile_keys.h"
#include "platform/prefs.h"

namespace core {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// Negating this still fits in 64 bits, but the lowest int64_t has no positive counterpart, so it
// gets a row of its own.
constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();

TEST(Balance, EveryChangeStaysBetweenNoneAndTheTopOfTheRange) {
  struct Case {
    const char* name;
    int32_t stored;
    int64_t change;
    int32_t after;
  };
  // A negative stored value is raised to 0 before the change is applied: -5 with a gain of 500
  // gives 500, not 495. The result is held to the range, so kMax - 250 plus 500 stops at kMax.
  // With 10 stored, adding kHuge would overflow even 64-bit arithmetic, so the limit cannot rest
  // on a plain sum.
  const Case cases[] = {
      {"an ordinary gain", 5000, 500, 5500},
      {"an ordinary loss", 5000, -250, 4750},
      {"a gain that reaches the top exactly", kMax - 500, 500, kMax},
      {"a win after a stake at the top stops there", kMax - 250, 500, kMax},
      {"one gem more at the top", kMax, 1, kMax},
      {"a loss at the top", kMax, -250, kMax - 250},
      {"a loss down to none", 250, -250, 0},
      {"a loss larger than the balance stops at none", 100, -250, 0},
      {"a gain on none", 0, 1, 1},
      {"no change keeps the value", 42, 0, 42},
      {"a negative stored value counts as none", -5, 500, 500},
      {"the most negative stored value counts as none", kMin, 1, 1},
      {"a negative stored value stays none without a gain", kMin, 0, 0},
      {"a loss on a negative stored value", -5, -250, 0},
      {"a change beyond any balance", 10, kHuge, kMax},
      {"a loss beyond any balance", kMax, -kHuge, 0},
      {"the lowest change", kMax, std::numeric_limits<int64_t>::min(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangedBalance(c.stored, c.change), c.after);
  }
}

TEST(Balance, AChangeOfAStoredKeyStartsFromItsFallbackAndStoresTheResult) {
  const auto prefs = engine::Prefs::OpenInMemory();
  // Nothing is stored yet, so the fallback is the starting balance. The second check reads the key
  // back, which shows the result was written and not just returned.
  EXPECT_EQ(ChangeBalance(*prefs, profile::COINS, -250), profile::COINS.fallback - 250);
  EXPECT_EQ(prefs->GetInt(profile::COINS.name), profile::COINS.fallback - 250);

  prefs->SetInt(profile::GEMS.name, kMax);
  EXPECT_EQ(ChangeBalance(*prefs, profile::GEMS, 1), kMax);
  EXPECT_EQ(prefs->GetInt(profile::GEMS.name), kMax);

  // -3 counts as 0 and the loss of 1 stops there, so the result is 0 and not -4.
  prefs->SetInt(profile::FREEZE.name, -3);
  EXPECT_EQ(ChangeBalance(*prefs, profile::FREEZE, -1), 0);
  EXPECT_EQ(prefs->GetInt(profile::FREEZE.name), 0) << "the damaged value is replaced by a sound one";
}

}  // namespace
}  // namespace core
