#pragma once
// The compact way every screen writes an amount of coins: up to 9999 in plain digits, thousands with "K"
// and millions with "M" (two decimals when the amount is not whole in that unit): 10000 is "10K", 12500
// "12.50K", 2000000 "2M".

#include <cstdint>
#include <string>

namespace core {

std::string CompactCoins(int32_t amount);

}  // namespace core
