/*
 * Reads hand the record's own fallback to the store and writes use only its name, so two records
 * sharing a key differ only while it is absent.
 */
#include "core/profile_keys.h"

#include <cassert>

#include "platform/prefs.h"

namespace core::profile {

std::string LeaderboardFetchDateKey(int period) {
  assert(period >= 0 && period <= 2 && "leaderboard periods are 0, 1 and 2");
  return std::string(LEADERBOARD_FETCH_DATE_PREFIX) + std::to_string(period);
}

int32_t GetInt(const engine::Prefs& prefs, const IntKey& key) {
  return prefs.GetInt(key.name, key.fallback);
}

void SetInt(engine::Prefs& prefs, const IntKey& key, int32_t value) {
  prefs.SetInt(key.name, value);
}

// An absent key takes its fallback, so AUDIO starts on; a stored 2 counts as off.
bool IsOn(const engine::Prefs& prefs, const IntKey& key) {
  return GetInt(prefs, key) == 1;
}

std::string GetString(const engine::Prefs& prefs, const TextKey& key) {
  return prefs.GetString(key.name, key.fallback);
}

void SetString(engine::Prefs& prefs, const TextKey& key, std::string_view value) {
  prefs.SetString(key.name, value);
}

void SetReturningPlayer(engine::Prefs& prefs, std::string_view name) {
  SetString(prefs, NAME, name);
  // The 0 must be stored, since an absent key reads as 1.
  SetInt(prefs, EXISTING_PLAYER, 0);
}

}  // namespace core::profile
