#pragma once
// The tutorial's scenes. "soccerhelp", the one the menu opens: the pitch with its goals, the ball on the
// centre spot, the aiming dots, the hand that shows the pull, the controller and its screen (the welcome
// panel, the hint, the completion panel and its confetti). The lesson's disc is the template
// "HelpPlayer", which the controller creates in front of the ball.

#include <string_view>

#include "core/scene_names.h"
#include "platform/engine.h"

namespace scenes {

inline constexpr std::string_view kSoccerHelpScene = core::scene::kSoccerHelp;
inline constexpr std::string_view kHelpPlayerTemplate = "HelpPlayer";

// Paths of the scene's objects, for tests and the automation driver.
namespace soccer_help {
inline constexpr std::string_view kController = "HelpManager";
inline constexpr std::string_view kBall = "SoccerBall";
inline constexpr std::string_view kDots = "Trajectory Dots";
inline constexpr std::string_view kRoot = "Tutorial";
inline constexpr std::string_view kWelcomePanel = "Tutorial/Welcome Panel";
inline constexpr std::string_view kContinue = "Tutorial/Welcome Panel/Card/Continue";
inline constexpr std::string_view kHelpPanel = "Tutorial/Help Panel";
inline constexpr std::string_view kHelpText = "Tutorial/Help Panel/Text";
inline constexpr std::string_view kCompletePanel = "Tutorial/Complete Panel";
inline constexpr std::string_view kPlayOnline = "Tutorial/Complete Panel/Card/Play Online";
inline constexpr std::string_view kConfetti = "Tutorial Confetti";
inline constexpr std::string_view kHelpGesture = "Help Gesture";
inline constexpr std::string_view kInactiveFlag = "Inactive";  // the gesture animator's flag
// The disc's hand hint, its third child.
inline constexpr std::string_view kHandHint = "Hand Hint";
// Every path above, for the test that resolves each one in the built screen: a path added above goes here
// too.
inline constexpr std::string_view kPaths[] = {
    kController, kBall,     kDots,          kRoot,       kWelcomePanel, kContinue,
    kHelpPanel,  kHelpText, kCompletePanel, kPlayOnline, kConfetti,     kHelpGesture,
};
}  // namespace soccer_help

// The striker lesson, "carromhelp": the carrom board with the striker on its baseline, the slider, a
// few pucks to aim at and the hints. The hint panel, the completion panel and the confetti have the
// paths of soccer_help.
inline constexpr std::string_view kCarromHelpScene = core::scene::kCarromHelp;
namespace carrom_help {
inline constexpr std::string_view kStriker = "Help Striker";
inline constexpr std::string_view kSlider = "Help Striker Mover";
inline constexpr std::string_view kDragBubble = "Drag Bubble";
inline constexpr std::string_view kDragHelpRight = "Drag Help Right";
inline constexpr std::string_view kDragHelpDown = "Help Striker/Drag Help Down";
inline constexpr std::string_view kSlideHint = "Slide the striker to where you want to shoot from";
}  // namespace carrom_help

void RegisterSoccerHelp(engine::SceneCatalog& catalog);
void BuildSoccerHelp(engine::Device& device);
void BuildCarromHelp(engine::Device& device);
void BuildHelpPlayer(engine::GameObject& root);

}  // namespace scenes
