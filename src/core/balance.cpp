#include "core/balance.h"

#include <algorithm>

#include "platform/prefs.h"

namespace core {

int32_t ChangedBalance(int32_t stored, int64_t change) {
  const int64_t owned = std::max<int64_t>(stored, 0);
  // Both terms fit in 64 bits with room to spare unless `change` itself sits at an end of its range.
  const int64_t limit = MAX_BALANCE;
  if (change > limit) return MAX_BALANCE;
  if (change < -limit) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(owned + change, 0, limit));
}

int32_t ChangeBalance(engine::Prefs& prefs, const profile::IntKey& key, int64_t change) {
  const int32_t balance = ChangedBalance(profile::GetInt(prefs, key), change);
  profile::SetInt(prefs, key, balance);
  return balance;
}

}  // namespace core
