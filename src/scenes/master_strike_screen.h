#pragma once
// The daily challenge's screen as scene data: the top bar (home, title, replay) with the strike icons,
// the reward table shown during play, the help panel with the play control, the countdown panel and the
// reward panel with its collect control. It gives the controller its views and binds every control.

#include <string_view>

#include "platform/engine.h"

namespace carrom {
class MasterStrikeManager;
}

namespace scenes {

// Paths of the screen's objects. A button is addressed by the object that carries its Button.
namespace master_strike_screen {

inline constexpr std::string_view kRoot = "Master Strike";
inline constexpr std::string_view kHome = "Master Strike/Top Bar/Home";
inline constexpr std::string_view kReplay = "Master Strike/Top Bar/Replay";
inline constexpr std::string_view kStrikes = "Master Strike/Top Bar/Strikes";
inline constexpr std::string_view kStrikeIcon = "Master Strike/Top Bar/Strikes/Strike ";  // + 0, 1, 2
inline constexpr std::string_view kRewardTable = "Master Strike/Reward Table";
inline constexpr std::string_view kHelpPanel = "Master Strike/Help Panel";
inline constexpr std::string_view kHelpMessage = "Master Strike/Help Panel/Card/Message";
inline constexpr std::string_view kPlay = "Master Strike/Help Panel/Card/Play";
inline constexpr std::string_view kHelpHome = "Master Strike/Help Panel/Card/Home";
inline constexpr std::string_view kTimerPanel = "Master Strike/Timer Panel";
inline constexpr std::string_view kTimer = "Master Strike/Timer Panel/Card/Timer";
inline constexpr std::string_view kTimerHome = "Master Strike/Timer Panel/Card/Home";
inline constexpr std::string_view kRewardPanel = "Master Strike/Reward Panel";
inline constexpr std::string_view kRewardMessage = "Master Strike/Reward Panel/Card/Message";
inline constexpr std::string_view kCollect = "Master Strike/Reward Panel/Card/Collect";

// Every path above, for the test that resolves each one in the built screen: a path added above goes here
// too.
inline constexpr std::string_view kPaths[] = {
    kRoot,     kHome,       kReplay, kStrikes,   kRewardTable, kHelpPanel,     kHelpMessage, kPlay,
    kHelpHome, kTimerPanel, kTimer,  kTimerHome, kRewardPanel, kRewardMessage, kCollect,
};

}  // namespace master_strike_screen

void BuildMasterStrikeScreen(engine::Device& device, carrom::MasterStrikeManager& controller);

}  // namespace scenes
