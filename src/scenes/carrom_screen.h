#pragma once
// The offline carrom match's screen as scene data: the players' bar (each side's picture in its radial
// turn clock, its name, its colour badge, its score, and where the queen's token rests with the queen
// texts under it), the foul banner, the quit control and panel, and the game-over panel with its curtain,
// particles, the two gliding avatars, home and share. It gives the controller its views and binds every
// control.

#include <string_view>

#include "platform/engine.h"

namespace carrom {
class OfflineGameManager;
}

namespace scenes {

// Paths of the screen's objects, for the automation driver and tests. A button is addressed by the object
// that carries its Button; its caption is the child "Label".
namespace carrom_screen {

inline constexpr std::string_view kRoot = "Carrom";
inline constexpr std::string_view kLeftScore = "Carrom/Top Bar/Left Score";
inline constexpr std::string_view kRightScore = "Carrom/Top Bar/Right Score";
inline constexpr std::string_view kPlayerName = "Carrom/Top Bar/Player Name";
inline constexpr std::string_view kOpponentName = "Carrom/Top Bar/Opponent Name";
inline constexpr std::string_view kPlayerClock = "Carrom/Top Bar/Player Clock";
inline constexpr std::string_view kOpponentClock = "Carrom/Top Bar/Opponent Clock";
inline constexpr std::string_view kPlayerBadge = "Carrom/Top Bar/Player Badge";
inline constexpr std::string_view kOpponentBadge = "Carrom/Top Bar/Opponent Badge";
inline constexpr std::string_view kQueenLeft = "Carrom/Top Bar/Queen Left";
inline constexpr std::string_view kQueenRight = "Carrom/Top Bar/Queen Right";
inline constexpr std::string_view kQueenLeftText = "Carrom/Top Bar/Queen Left/Text";
inline constexpr std::string_view kQueenRightText = "Carrom/Top Bar/Queen Right/Text";
inline constexpr std::string_view kFoulBanner = "Carrom/Foul Banner/Panel";
inline constexpr std::string_view kFoulText = "Carrom/Foul Banner/Panel/Text";
inline constexpr std::string_view kQuit = "Carrom/Quit";
inline constexpr std::string_view kQuitPanel = "Carrom/Quit Panel";
inline constexpr std::string_view kLeave = "Carrom/Quit Panel/Card/Leave";
inline constexpr std::string_view kStay = "Carrom/Quit Panel/Card/Stay";
inline constexpr std::string_view kGameOverPanel = "Carrom/Game Over Panel";
inline constexpr std::string_view kWinner = "Carrom/Game Over Panel/Card/Winner";
inline constexpr std::string_view kHome = "Carrom/Game Over Panel/Home";
inline constexpr std::string_view kShare = "Carrom/Game Over Panel/Share";
inline constexpr std::string_view kLeftAvatar = "Carrom/Left Avatar";
inline constexpr std::string_view kRightAvatar = "Carrom/Right Avatar";
inline constexpr std::string_view kGameOverParticles = "Carrom Confetti";
inline constexpr std::string_view kMovementPad = "Movement Pad Bottom";

// Every path above, for the test that resolves each one in the built screen: a path added above goes here
// too.
inline constexpr std::string_view kPaths[] = {
    kRoot,           kLeftScore,         kRightScore,    kPlayerName, kOpponentName, kPlayerClock,
    kOpponentClock,  kPlayerBadge,       kOpponentBadge, kQueenLeft,  kQueenRight,   kQueenLeftText,
    kQueenRightText, kFoulBanner,        kFoulText,      kQuit,       kQuitPanel,    kLeave,
    kStay,           kGameOverPanel,     kWinner,        kHome,       kShare,        kLeftAvatar,
    kRightAvatar,    kGameOverParticles, kMovementPad,
};

}  // namespace carrom_screen

void BuildCarromScreen(engine::Device& device, carrom::OfflineGameManager& controller);

}  // namespace scenes
