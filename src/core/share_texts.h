#pragma once
// The texts the game hands to the share sheet, one per place that shares, each followed by the game's
// web page (`link`, core::links::SHARE_URL unless a scene sets another).

#include <cstdint>
#include <string>
#include <string_view>

namespace core::share_texts {

// The menu's share button.
std::string App(std::string_view link);
// The offline carrom game's end.
std::string Carrom(std::string_view link);
// A won online match, with the coins it paid.
std::string MatchWon(int64_t coins, std::string_view link);
// The code of a private room the player created.
std::string PrivateMatchCode(std::string_view roomName, std::string_view link);

}  // namespace core::share_texts
