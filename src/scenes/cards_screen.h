#pragma once
// The card game's screen as scene data: the top bar (the player's picture and name, QUIT), the
// computer's card count, the DEAL button with its glow and arrow, the message banner, the hints of a
// first launch, the quit dialog, the win banner and the game-over panel. It gives the controller its
// views and binds every control.

#include <string_view>

#include "platform/engine.h"

namespace cards {
class GameManager;
}

namespace scenes {

// Paths of the screen's objects, for the automation driver and tests. A button is addressed by the object
// that carries its Button; its caption is the child "Label".
namespace cards_screen {

inline constexpr std::string_view kRoot = "Cards";
inline constexpr std::string_view kPlayerPicture = "Cards/Top Bar/Picture/Image";
inline constexpr std::string_view kPlayerName = "Cards/Top Bar/Name";
inline constexpr std::string_view kQuit = "Cards/Top Bar/Quit";
inline constexpr std::string_view kComputerCount = "Cards/Computer/Count";
inline constexpr std::string_view kDeal = "Cards/Deal";
inline constexpr std::string_view kGlow = "Cards/Glow";
inline constexpr std::string_view kArrow = "Cards/Arrow";
inline constexpr std::string_view kMessage = "Cards/Message/Panel/Text";
// The hints, each a dialog with its one button.
inline constexpr std::string_view kHelpPanel = "Cards/Help Panel";
inline constexpr std::string_view kHelpNext = "Cards/Help Panel/Card/Next";
inline constexpr std::string_view kCardHelpPanel = "Cards/Card Help Panel";
inline constexpr std::string_view kCardHelpBegin = "Cards/Card Help Panel/Card/Begin";
inline constexpr std::string_view kHandHelpPanel = "Cards/Hand Help Panel";
inline constexpr std::string_view kHandHelpOk = "Cards/Hand Help Panel/Card/OK";
inline constexpr std::string_view kAceHelpPanel = "Cards/Ace Help Panel";
inline constexpr std::string_view kAceHelpOk = "Cards/Ace Help Panel/Card/OK";
inline constexpr std::string_view kDealHelpPanel = "Cards/Deal Help Panel";
inline constexpr std::string_view kDealHelpOk = "Cards/Deal Help Panel/Card/OK";
inline constexpr std::string_view kDealDialog = "Cards/Deal Dialog";
inline constexpr std::string_view kDealDialogOk = "Cards/Deal Dialog/OK";
inline constexpr std::string_view kUserTurnPanel = "Cards/User Turn Panel";
inline constexpr std::string_view kUserTurnOk = "Cards/User Turn Panel/Card/OK";
inline constexpr std::string_view kHitHelpPanel = "Cards/Hit Help Panel";
inline constexpr std::string_view kHitHelpOk = "Cards/Hit Help Panel/Card/OK";
inline constexpr std::string_view kOpponentHitPanel = "Cards/Opponent Hit Panel";
inline constexpr std::string_view kOpponentHitOk = "Cards/Opponent Hit Panel/Card/OK";
inline constexpr std::string_view kQuitDialog = "Cards/Quit Dialog";
inline constexpr std::string_view kQuitMessage = "Cards/Quit Dialog/Card/Message";
inline constexpr std::string_view kQuitLeave = "Cards/Quit Dialog/Card/Leave";
inline constexpr std::string_view kQuitCancel = "Cards/Quit Dialog/Card/Cancel";
inline constexpr std::string_view kWinPanel = "Cards/You Win Panel";
inline constexpr std::string_view kGameOverPanel = "Cards/Game Over Panel";
inline constexpr std::string_view kGameOverName = "Cards/Game Over Panel/Card/Name";
inline constexpr std::string_view kGameOverCoins = "Cards/Game Over Panel/Card/Coins/Amount";
inline constexpr std::string_view kGameOverXp = "Cards/Game Over Panel/Card/XP/Amount";
inline constexpr std::string_view kTrophy = "Cards/Game Over Panel/Card/Trophy";
inline constexpr std::string_view kHome = "Cards/Game Over Panel/Card/Home";
inline constexpr std::string_view kReplay = "Cards/Game Over Panel/Card/Replay";
inline constexpr std::string_view kWinParticles = "Cards Confetti";

// Every hint dialog and its button, in the order a first launch meets them.
struct Hint {
  std::string_view panel;
  std::string_view button;
};
inline constexpr Hint kHints[] = {
    {kHelpPanel, kHelpNext},     {kCardHelpPanel, kCardHelpBegin},    {kHandHelpPanel, kHandHelpOk},
    {kAceHelpPanel, kAceHelpOk}, {kDealHelpPanel, kDealHelpOk},       {kUserTurnPanel, kUserTurnOk},
    {kHitHelpPanel, kHitHelpOk}, {kOpponentHitPanel, kOpponentHitOk},
};

// Every path above, for the test that resolves each one in the built screen: a path added above goes here
// too.
inline constexpr std::string_view kPaths[] = {
    kRoot,          kPlayerPicture,
    kPlayerName,    kQuit,
    kComputerCount, kDeal,
    kGlow,          kArrow,
    kMessage,       kHelpPanel,
    kHelpNext,      kCardHelpPanel,
    kCardHelpBegin, kHandHelpPanel,
    kHandHelpOk,    kAceHelpPanel,
    kAceHelpOk,     kDealHelpPanel,
    kDealHelpOk,    kDealDialog,
    kDealDialogOk,  kUserTurnPanel,
    kUserTurnOk,    kHitHelpPanel,
    kHitHelpOk,     kOpponentHitPanel,
    kOpponentHitOk, kQuitDialog,
    kQuitMessage,   kQuitLeave,
    kQuitCancel,    kWinPanel,
    kGameOverPanel, kGameOverName,
    kGameOverCoins, kGameOverXp,
    kTrophy,        kHome,
    kReplay,        kWinParticles,
};

}  // namespace cards_screen

void BuildCardsScreen(engine::Device& device, cards::GameManager& controller);

}  // namespace scenes
