// The menu's pure rules: the compact coin format every stake and reward label uses, the stake of each
// city, and the reading of the application's version label.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "menu/menu_manager.h"

namespace menu {
namespace {

using City = MenuManager::City;

// From 10000 the amount is divided by a thousand, from 1000000 by a million, and two decimals
// appear unless the division is exact. 10001 gives 10.001 and so "10.00K". The unit is picked
// before rounding: 999999 becomes 999.999 and shows as "1000.00K", not "1M". Negative amounts are
// written in full.
TEST(MenuFormat, CoinAmountsAreCompactAboveFourDigits) {
  const struct {
    int32_t amount;
    const char* shown;
  } cases[] = {
      {-20, "-20"},         {0, "0"},
      {9999, "9999"},       {10000, "10K"},
      {12500, "12.50K"},    {250000, "250K"},
      {999999, "1000.00K"}, {1000000, "1M"},
      {1500000, "1.50M"},   {2500000, "2.50M"},
      {50000, "50K"},       {std::numeric_limits<int32_t>::min(), "-2147483648"},
      {10001, "10.00K"},    {std::numeric_limits<int32_t>::max(), "2147.48M"},
  };
  for (const auto& c : cases) EXPECT_EQ(MenuManager::getRepresentationcoins(c.amount), c.shown) << c.amount;
}

// The last three cases cast numbers that name no city, on both sides of the table. They fall back
// to 250, the stake of the cheapest city.
TEST(MenuFormat, EveryCityHasItsStakeAndAnythingElseCostsTheSmallest) {
  const struct {
    City city;
    int32_t stake;
  } cases[] = {
      {City::DELHI, 250},          {City::DUBAI, 500},           {City::LONDON, 2500},
      {City::THAILAND, 5000},      {City::SYDNEY, 10000},        {City::NEWYORK, 50000},
      {static_cast<City>(6), 250}, {static_cast<City>(-1), 250}, {static_cast<City>(1000), 250},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MenuManager::GetBetFromCity(c.city), c.stake) << static_cast<int32_t>(c.city);
  }
}

// An empty optional means that the label was refused as a whole; no leading number is salvaged
// from "1.5.2" or "1.5 beta". A point needs digits on both sides, so "1." and ".5" are refused
// too.
TEST(MenuFormat, VersionLabelsReadOnlyAsPlainDecimalNumbers) {
  const struct {
    const char* label = nullptr;
    std::optional<float> version;
  } cases[] = {
      {"1.5", 1.5f}, {"0.8", 0.8f}, {"2", 2.0f}, {"10.25", 10.25f}, {"", {}},
      {"1.5.2", {}}, {"v1.5", {}},  {"-1", {}},  {"1e3", {}},       {"inf", {}},
      {" 1.5", {}},  {"1.", {}},    {".5", {}},  {"1.5 beta", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MenuManager::ParseVersionLabel(c.label), c.version) << '"' << c.label << '"';
}

}  // namespace
}  // namespace menu
