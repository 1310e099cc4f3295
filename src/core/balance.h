#pragma once
// The one rule for every change of a stored balance: coins, gems, goal freezes and XP.
//
// A balance counts something the player owns, so it lies in [0, INT32_MAX] after any change: the sum is
// taken in 64 bits and held at the ends of that range instead of wrapping (a win on a balance near the
// top must not turn it negative). A stored value below zero can only come from a damaged or edited
// profile; it counts as none, so a gain pays in full and nothing is owed.

#include <cstdint>
#include <limits>

#include "core/profile_keys.h"

namespace engine {
class Prefs;
}

namespace core {

inline constexpr int32_t MAX_BALANCE = std::numeric_limits<int32_t>::max();

// `stored` after `change` by the rule above.
int32_t ChangedBalance(int32_t stored, int64_t change);

// Reads the profile value of `key` (its fallback when absent), applies `change` by the rule above and
// stores the result, which it returns.
int32_t ChangeBalance(engine::Prefs& prefs, const profile::IntKey& key, int64_t change);

}  // namespace core
