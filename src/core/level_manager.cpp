#include "core/level_manager.h"

#include <cstdlib>

#include "core/internal/persistent_singleton.h"
#include "core/profile_keys.h"
#include "platform/app.h"

namespace core {

void LevelManager::Awake() {
  if (!internal::ClaimPersistentSlot(instance, *this)) {
    // A reload of the menu built this copy; the survivor keeps every value written before the match.
    device().DestroyImmediate(gameObject());
  }
}

void LevelManager::OnDestroy() {
  internal::ReleasePersistentSlot(instance, *this);
}

void LevelManager::showRateUs() {
  showRateUsFlag = profile::IsOn(device().prefs(), profile::CAN_SHOW_RATE_US);
}

bool LevelManager::canShowRateUs() {
  if (!showRateUsFlag) return false;

  engine::Prefs& prefs = device().prefs();
  const auto now = engine::CivilFromTicks(device().app().LocalTicks());
  if (!now) {
    device().log().warn("rate-us: the local clock gives no date; the prompt stays closed");
    return false;
  }
  // Day-of-month numbers only, by design: the default 100 lets the first prompt through, and 30 and 2
  // count as 28 apart. Widened because "last_day" is a stored value and may hold any integer.
  const int64_t lastDay = profile::GetInt(prefs, profile::LAST_DAY);
  const int64_t distance = std::llabs(lastDay - now->day);
  if (distance <= rateUsIntervals) return false;
  if (!canShowRateUsPanel) return false;

  profile::SetInt(prefs, profile::LAST_DAY, now->day);
  return true;
}

}  // namespace core
