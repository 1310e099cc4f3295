#pragma once
// What an online match does to the local player's balances: the stake taken when the match begins, the
// reward of a won match against a random opponent, and the stake given back after a disconnect. Every
// change goes through the balance rule of core/balance.h, so none wraps near the top of the range.
// The match controller keeps the record of what was taken and paid; this is the arithmetic alone.

#include <cstdint>
#include <optional>

#include "core/level_manager.h"

namespace engine {
class Prefs;
}

namespace match::purse {

// The gems a won random match pays besides its coins.
inline constexpr int32_t WIN_GEMS = 1;

// The stake of the running match: the match settings' bet (0 without the settings).
int32_t StakeOfTheMatch();

// The coins a won random match pays for `stake`: twice the stake, held within a balance's range (the
// stake is a setting and may be anything).
int32_t WinReward(int32_t stake);

// The stake step: takes `stake` from the stored coins when they cover it and returns the new balance. A
// balance below the stake (or a negative stake) takes nothing and returns nothing; the match
// is played all the same.
std::optional<int32_t> TakeStake(engine::Prefs& prefs, int32_t stake);

// Whether a won match pays: only once the stake step has run, and only against a random opponent (a
// private match keeps the stake and pays nothing).
bool PaysWin(bool stakeStepRan, core::LevelManager::GameMode mode);

// Pays a won match: `coins` and WIN_GEMS gems. Returns the new coin balance.
int32_t PayWin(engine::Prefs& prefs, int32_t coins);

// Gives back `taken`, what the stake step took. Returns the new coin balance.
int32_t RefundStake(engine::Prefs& prefs, int32_t taken);

}  // namespace match::purse
