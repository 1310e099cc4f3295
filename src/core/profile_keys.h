#pragma once
// The player's profile: every key the game stores, with the value a reader gets when the key is absent.
//
// This table is the one place that names a key or its fallback. Game code reads a value at the moment it
// needs it and writes the new value back at once; nothing caches a balance across scenes. Two keys have
// a second record with a different fallback because some readers deliberately see a different default
// ("avatar" for the picture loaders, "gems" for the cloud merge); both records name the same stored key.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Prefs;
}

namespace core::profile {

// An integer (a flag is an integer holding 0 or 1).
struct IntKey {
  std::string_view name;
  int32_t fallback;
};

struct TextKey {
  std::string_view name;
  std::string_view fallback;
};

// Identity.
inline constexpr TextKey NAME{"name", ""};  // empty: no profile yet (first launch)
inline constexpr IntKey AVATAR{"avatar", 0};
// The picture loaders and the leaderboard's own row treat an absent avatar as the social-network photo.
inline constexpr IntKey AVATAR_FOR_PICTURE{"avatar", -1};
inline constexpr int32_t FACEBOOK_PROFILE_AVATAR = -1;

// Balances and progression. Coins, gems, freezes and XP change only through core/balance.h, which keeps
// them from wrapping; a plain SetInt of a sum would not.
inline constexpr IntKey COINS{"coins", 5000};
inline constexpr IntKey GEMS{"gems", 10};
// The cloud merge counts an absent gem balance as none, so it never invents gems for the cloud copy.
inline constexpr IntKey GEMS_FOR_CLOUD_MERGE{"gems", 0};
inline constexpr IntKey XP{"xp", 0};
inline constexpr IntKey LEVEL{"level", 1};
inline constexpr IntKey LEVEL_UP{"level_up", 0};
inline constexpr IntKey FREEZE{"freeze", 20};

// Strikers: the equipped index and the owned indices joined by ":".
inline constexpr IntKey STRIKER{"striker", 0};
inline constexpr TextKey STRIKERS{"strikers", "0:1"};

// The start of the last challenge round as a tick count; the fallback lies in April 2019, so an absent
// key means a round is available.
inline constexpr TextKey MASTER_STRIKE_TIME{"master_strike_time", "636913312439118356"};

// One-time markers.
inline constexpr IntKey EXISTING_PLAYER{"existing_player_v1.5", 1};
inline constexpr IntKey SHOW_HELP{"show_help", 1};

// Settings.
inline constexpr IntKey AUDIO{"audio", 1};
inline constexpr IntKey MUSIC{"music", 1};
inline constexpr IntKey VIBRATE{"vibrate", 1};
inline constexpr IntKey SHOW_CUSTOM_MESSAGE{"show_custom_message", 0};
inline constexpr IntKey ENABLED_CUSTOM_MESSAGE{"enabled_custom_message", 0};

// Prompts and offers, by day of the month.
inline constexpr IntKey CAN_SHOW_RATE_US{"can_show_rate_us", 1};
inline constexpr IntKey LAST_DAY{"last_day", 100};
inline constexpr IntKey DOUBLE_COIN{"double_coin", 100};

// The address of the backend (brevanta-cloud) as HOST:PORT.
inline constexpr TextKey CLOUD_SERVER{"cloud_server", "127.0.0.1:5080"};

// Card-game hints.
inline constexpr IntKey FIRST_LAUNCH{"first_launch", 1};
inline constexpr IntKey USER_TURN{"user_turn", 1};
inline constexpr IntKey HIT_HELP{"hit_help", 1};
inline constexpr IntKey OPPONENT_HIT_HELP{"opponent_hit_help", 1};

// The time of the last leaderboard download of one listing: 0 all time, 1 month, 2 week. Its fallback
// ("one day before now") depends on the clock, so the reader supplies it.
inline constexpr std::string_view LEADERBOARD_FETCH_DATE_PREFIX = "leaderboardfetchdate-";
std::string LeaderboardFetchDateKey(int period);

int32_t GetInt(const engine::Prefs& prefs, const IntKey& key);
void SetInt(engine::Prefs& prefs, const IntKey& key, int32_t value);
// True when the flag holds exactly 1, the only value the game treats as "on".
bool IsOn(const engine::Prefs& prefs, const IntKey& key);
std::string GetString(const engine::Prefs& prefs, const TextKey& key);
void SetString(engine::Prefs& prefs, const TextKey& key, std::string_view value);

// Makes the profile a returning player's: named, and past the upgrade gift, so the menu opens at once with
// no welcome screen. Demos and tests that are about something after the menu start this way.
void SetReturningPlayer(engine::Prefs& prefs, std::string_view name);

}  // namespace core::profile
