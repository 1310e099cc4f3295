#pragma once
// The tutorial's scene, "soccerhelp": the pitch with its goals, the ball on the centre spot, the aiming dots,
// the controller and its screen (the welcome panel, the hint, the completion panel and its confetti). The
// lesson's disc is the template "HelpPlayer", which the controller creates in front of the ball.

#include <string_view>

#include "platform/engine.h"

namespace scenes {

inline constexpr std::string_view kSoccerHelpScene = "soccerhelp";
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
}  // namespace soccer_help

void RegisterSoccerHelp(engine::SceneCatalog& catalog);
void BuildSoccerHelp(engine::Device& device);
void BuildHelpPlayer(engine::GameObject& root);

}  // namespace scenes
