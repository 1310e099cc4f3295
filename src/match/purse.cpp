/*
 * Turns a match's stake into changes of the stored coins and gems, remembering nothing between
 * calls, so the caller must carry the amounts from one step to the next.
 */
#include "match/purse.h"

#include <algorithm>

#include "core/balance.h"
#include "core/profile_keys.h"
#include "platform/prefs.h"

namespace match::purse {

int32_t StakeOfTheMatch() {
  const core::LevelManager* settings = core::LevelManager::instance;
  return settings ? settings->gameBet : 0;
}

int32_t WinReward(int32_t stake) {
  // Doubled in 64 bits because a stake of 1,500,000,000 would overflow int32_t before the clamp; a
  // negative stake gives 0.
  return static_cast<int32_t>(std::clamp<int64_t>(2 * static_cast<int64_t>(stake), 0, core::MAX_BALANCE));
}

std::optional<int32_t> TakeStake(engine::Prefs& prefs, int32_t stake) {
  if (stake < 0) return std::nullopt;
  // A balance equal to the stake covers it, and a stake of 0 still returns a balance rather than
  // nullopt.
  if (core::profile::GetInt(prefs, core::profile::COINS) < stake) return std::nullopt;
  return core::ChangeBalance(prefs, core::profile::COINS, -static_cast<int64_t>(stake));
}

bool PaysWin(bool stakeStepRan, core::LevelManager::GameMode mode) {
  return stakeStepRan && mode == core::LevelManager::GameMode::MULTIPLAYER;
}

int32_t PayWin(engine::Prefs& prefs, int32_t coins) {
  core::ChangeBalance(prefs, core::profile::GEMS, WIN_GEMS);
  // Credited as given, not doubled here, so `coins` must already be the full reward.
  return core::ChangeBalance(prefs, core::profile::COINS, coins);
}

int32_t RefundStake(engine::Prefs& prefs, int32_t taken) {
  // Nothing here checks that a stake was taken: after a TakeStake that returned nullopt, passing
  // the stake would create coins.
  return core::ChangeBalance(prefs, core::profile::COINS, taken);
}

}  // namespace match::purse
