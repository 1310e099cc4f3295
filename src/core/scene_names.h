#pragma once
// The names of the game's scenes, written once: the catalog registers them, the modes load them and
// the driver's scripts name them ({"cmd":"load","scene":"menu"}), so a name is an interface and
// must not change.

#include <string_view>

namespace core::scene {

// The first scene of every run, and where every mode goes back to.
inline constexpr std::string_view kMenu = "menu";
// The online match.
inline constexpr std::string_view kSoccerGameplay = "soccergameplay";
// The offline carrom match.
inline constexpr std::string_view kCarromOffline = "CarromOffline";
// The daily challenge.
inline constexpr std::string_view kCarromMasterStrike = "CarromMasterStrike";
// The tutorial the menu opens, and its striker lesson.
inline constexpr std::string_view kSoccerHelp = "soccerhelp";
inline constexpr std::string_view kCarromHelp = "carromhelp";

}  // namespace core::scene
