// Match settings: the rate-us gate and the singleton's life across menu reloads.
#include "core/level_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/profile_keys.h"
#include "core_test_device.h"

namespace core {
namespace {

using testing::CoreTestDevice;
using testing::TicksOf;

class LevelManagerTest : public ::testing::Test {
 protected:
  // Every test begins with the menu built and its manager awake, before it sets or reads a value.
  LevelManagerTest() {
    test.menuContent.push_back(
        [](engine::Device& d) { d.CreateGameObject("LevelManager").AddComponent<LevelManager>(); });
    test.Load("menu");
  }
  // The scope is open just for the lookup and ends on return, so later calls on the manager run
  // outside it.
  LevelManager& manager() {
    engine::DeviceScope scope(test.device);
    LevelManager* m = LevelManager::getInstance();
    EXPECT_NE(m, nullptr);
    return *m;
  }

  CoreTestDevice test{TicksOf(2024, 3, 15)};
};

struct RateUsCase {
  const char* name;
  std::optional<int> canShowRateUs;  // stored "can_show_rate_us"; absent when empty
  std::optional<int> lastDay;        // stored "last_day"; absent when empty
  int today;
  // The distance from the last day must be greater than this; an equal distance keeps the gate
  // shut.
  int intervals;
  bool panelAllowed;
  bool expected;
  int lastDayAfter;  // what "last_day" reads afterwards (with its fallback 100)
};

TEST_F(LevelManagerTest, RateUsGateFollowsTheDayOfMonthDistance) {
  // The distance is the absolute difference of the day numbers. With spacing 3, from 13 to 15 is 2
  // and refused, from 11 to 15 is 4 and passes. From 30 to 2 is 28, which passes a spacing of 27
  // but not 28. A missing last_day reads as 100, 85 away from the 15th. Subtracting the lowest
  // int32_t from 15 does not fit in 32 bits.
  const std::vector<RateUsCase> cases = {
      {"fresh install, first won match", {}, {}, 15, 0, true, true, 15},
      {"asked already today", {}, 15, 15, 0, true, false, 15},
      {"one day later, no spacing", {}, 15, 16, 0, true, true, 16},
      {"within the spacing", {}, 13, 15, 3, true, false, 13},
      {"just past the spacing", {}, 11, 15, 3, true, true, 15},
      {"month wrap counts numbers: 30 and 2 are 28 apart", {}, 30, 2, 27, true, true, 2},
      {"month wrap at exactly the spacing", {}, 30, 2, 28, true, false, 30},
      {"player has rated", 0, {}, 15, 0, true, false, 100},
      {"master switch off", {}, {}, 15, 0, false, false, 100},
      {"stored day far out of range does not overflow",
       {},
       std::numeric_limits<int32_t>::min(),
       15,
       0,
       true,
       true,
       15},
  };
  for (const RateUsCase& c : cases) {
    SCOPED_TRACE(c.name);
    test.prefs().DeleteAll();
    if (c.canShowRateUs) test.prefs().SetInt("can_show_rate_us", *c.canShowRateUs);
    if (c.lastDay) test.prefs().SetInt("last_day", *c.lastDay);
    test.clock->Set(TicksOf(2024, 3, c.today));
    LevelManager& m = manager();
    // The same manager serves all cases, so the flag armed by the previous one is cleared first.
    m.showRateUsFlag = false;
    m.rateUsIntervals = c.intervals;
    m.canShowRateUsPanel = c.panelAllowed;

    m.showRateUs();
    // An open gate also stores today as last_day, so ask once per case and read the stored day
    // after it.
    EXPECT_EQ(m.canShowRateUs(), c.expected);
    EXPECT_EQ(test.prefs().GetInt("last_day", 100), c.lastDayAfter);
  }
}

TEST_F(LevelManagerTest, RateUsGateStaysShutUntilArmedAndTheArmingIsNotConsumed) {
  LevelManager& m = manager();
  EXPECT_FALSE(m.canShowRateUs()) << "no won match yet";
  EXPECT_FALSE(test.prefs().HasKey("last_day"));

  m.showRateUs();
  EXPECT_TRUE(m.canShowRateUs());
  // Five days after the first opening on the 15th, enough for the manager's default spacing.
  test.clock->Set(TicksOf(2024, 3, 20));
  EXPECT_TRUE(m.canShowRateUs()) << "the flag stays armed for every later menu of the run";
  EXPECT_EQ(test.prefs().GetInt("last_day", 100), 20);

  test.prefs().SetInt("can_show_rate_us", 0);
  m.showRateUs();
  // Eight days after the 20th the distance would pass again, so the refusal comes from the stored
  // 0.
  test.clock->Set(TicksOf(2024, 3, 28));
  EXPECT_FALSE(m.canShowRateUs()) << "after rating, arming leaves the flag false";
}

TEST_F(LevelManagerTest, SecondMenuLoadLeavesTheFirstInstanceWithItsValues) {
  LevelManager& first = manager();
  first.gameBet = LevelManager::BET_2500;
  first.city = LevelManager::City::LONDON;
  first.setGameMode(LevelManager::GameMode::JOIN_ROOM);
  first.roomName = "4821";

  test.Load("soccergameplay");
  EXPECT_EQ(&manager(), &first) << "survives the match scene";
  test.Load("menu");
  // A second load straight from the menu adds another copy, with no other scene in between.
  test.Load("menu");

  EXPECT_EQ(&manager(), &first);
  EXPECT_EQ(test.device.FindObjectsOfType<LevelManager>().size(), 1u) << "every later copy removed itself";
  EXPECT_EQ(first.gameBet, 2500);
  EXPECT_EQ(first.city, LevelManager::City::LONDON);
  EXPECT_EQ(first.gameMode, LevelManager::GameMode::JOIN_ROOM);
  EXPECT_EQ(first.roomName, "4821");
}

}  // namespace
}  // namespace core
