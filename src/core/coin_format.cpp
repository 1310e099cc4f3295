#include "core/coin_format.h"

#include <algorithm>
#include <cstdio>

namespace core {
namespace {

// The amount with two decimals and a point as the separator, whatever the machine's locale: the labels of
// every player read the same.
std::string TwoDecimals(float value) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  return std::string(buffer, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

}  // namespace

std::string CompactCoins(int32_t amount) {
  if (amount <= 9999) return std::to_string(amount);
  if (amount <= 999'999) {
    if (amount % 1000 == 0) return std::to_string(amount / 1000) + "K";
    return TwoDecimals(static_cast<float>(amount) / 1000.0f) + "K";
  }
  if (amount % 1'000'000 == 0) return std::to_string(amount / 1'000'000) + "M";
  return TwoDecimals(static_cast<float>(amount) / 1'000'000.0f) + "M";
}

}  // namespace core
