#pragma once
// The online match's screen as scene data: the top bar (the local player always on the left: picture,
// name, striker badge and radial turn clock of each side, and the score), the waiting banner, the goal
// banner, the searching panel with its status line, the private code panel, the join-failed,
// service-full and disconnected panels, the opponent-left notice and the game-over panel with its particles,
// the two gliding avatars and the home control. It gives the match controller and the room manager their
// views and binds every control.

#include <string_view>

#include "platform/engine.h"

namespace match {
class NetworkRoomManager;
class SoccerGameManager;
}  // namespace match

namespace scenes {

// Paths of the screen's objects, for the automation driver and tests. A button is addressed by the object
// that carries its Button; its caption is the child "Label".
namespace match_screen {

inline constexpr std::string_view kRoot = "Match";
inline constexpr std::string_view kLeftScore = "Match/Top Bar/Left Score";
inline constexpr std::string_view kRightScore = "Match/Top Bar/Right Score";
inline constexpr std::string_view kPlayerName = "Match/Top Bar/Player Name";
inline constexpr std::string_view kOpponentName = "Match/Top Bar/Opponent Name";
inline constexpr std::string_view kPlayerClock = "Match/Top Bar/Player Clock";
inline constexpr std::string_view kOpponentClock = "Match/Top Bar/Opponent Clock";
inline constexpr std::string_view kPlayerBadge = "Match/Top Bar/Player Badge";
inline constexpr std::string_view kOpponentBadge = "Match/Top Bar/Opponent Badge";
inline constexpr std::string_view kWaitingBanner = "Match/Waiting Banner/Panel";
inline constexpr std::string_view kWaitingText = "Match/Waiting Banner/Panel/Text";
inline constexpr std::string_view kGoalBanner = "Match/Goal Banner/Panel";
inline constexpr std::string_view kGameOverPanel = "Match/Game Over Panel";
inline constexpr std::string_view kGameOverCard = "Match/Game Over Panel/Card";
inline constexpr std::string_view kWinnerScore = "Match/Game Over Panel/Winner Score";
inline constexpr std::string_view kLoserScore = "Match/Game Over Panel/Loser Score";
inline constexpr std::string_view kHome = "Match/Game Over Panel/Home";
inline constexpr std::string_view kLeftAvatar = "Match/Left Avatar";
inline constexpr std::string_view kPlayerPicture = "Match/Left Avatar/Picture";
inline constexpr std::string_view kPlayerGameOverName = "Match/Left Avatar/Name";
inline constexpr std::string_view kLeftWinnerTag = "Match/Left Avatar/Winner Tag";
inline constexpr std::string_view kRightAvatar = "Match/Right Avatar";
inline constexpr std::string_view kOpponentPicture = "Match/Right Avatar/Picture";
inline constexpr std::string_view kOpponentGameOverName = "Match/Right Avatar/Name";
inline constexpr std::string_view kRightWinnerTag = "Match/Right Avatar/Winner Tag";
inline constexpr std::string_view kSearchingPanel = "Match/Searching Panel";
inline constexpr std::string_view kSearchingStatus = "Match/Searching Panel/Status";
inline constexpr std::string_view kPlayOffline = "Match/Searching Panel/Play Offline";
inline constexpr std::string_view kRoomCodePanel = "Match/Room Code Panel";
inline constexpr std::string_view kRoomCode = "Match/Room Code Panel/Code";
inline constexpr std::string_view kJoinFailedPanel = "Match/Join Failed Panel";
inline constexpr std::string_view kJoinFailedHome = "Match/Join Failed Panel/Home";
inline constexpr std::string_view kServiceFullPanel = "Match/Service Full Panel";
inline constexpr std::string_view kServiceFullMessage = "Match/Service Full Panel/Message";
inline constexpr std::string_view kServiceFullTryAgain = "Match/Service Full Panel/Try Again";
inline constexpr std::string_view kServiceFullHome = "Match/Service Full Panel/Home";
inline constexpr std::string_view kDisconnectedPanel = "Match/Disconnected Panel";
inline constexpr std::string_view kDisconnectedError = "Match/Disconnected Panel/Error";
inline constexpr std::string_view kReconnect = "Match/Disconnected Panel/Reconnect";
inline constexpr std::string_view kDisconnectedHome = "Match/Disconnected Panel/Home";
inline constexpr std::string_view kOpponentLeft = "Match/Opponent Left";
inline constexpr std::string_view kGameOverParticles = "Game Over Particles";
inline constexpr std::string_view kRain = "Rain";

// Every path above, for the test that resolves each one in the built screen: a path added above goes here
// too.
inline constexpr std::string_view kPaths[] = {
    kRoot,
    kLeftScore,
    kRightScore,
    kPlayerName,
    kOpponentName,
    kPlayerClock,
    kOpponentClock,
    kPlayerBadge,
    kOpponentBadge,
    kWaitingBanner,
    kWaitingText,
    kGoalBanner,
    kGameOverPanel,
    kGameOverCard,
    kWinnerScore,
    kLoserScore,
    kHome,
    kLeftAvatar,
    kPlayerPicture,
    kPlayerGameOverName,
    kLeftWinnerTag,
    kRightAvatar,
    kOpponentPicture,
    kOpponentGameOverName,
    kRightWinnerTag,
    kSearchingPanel,
    kSearchingStatus,
    kPlayOffline,
    kRoomCodePanel,
    kRoomCode,
    kJoinFailedPanel,
    kJoinFailedHome,
    kServiceFullPanel,
    kServiceFullMessage,
    kServiceFullTryAgain,
    kServiceFullHome,
    kDisconnectedPanel,
    kDisconnectedError,
    kReconnect,
    kDisconnectedHome,
    kOpponentLeft,
    kGameOverParticles,
    kRain,
};

inline constexpr std::string_view kSearchingMessage = "Searching for an opponent...";
inline constexpr std::string_view kServiceFullText =
    "The game service is full right now. Please try again in a few minutes.";

}  // namespace match_screen

void BuildMatchScreen(engine::Device& device, match::SoccerGameManager& controller,
                      match::NetworkRoomManager& rooms);

}  // namespace scenes
