#pragma once
// The online match's screen as scene data (its extras built by scenes/match_extras_screen.h): the top bar
// (the local player always on the left: picture, name, striker badge and radial turn clock of each side, and
// the score), the waiting banner, the goal banner, the searching panel with its status line, the private code
// panel, the join-failed, service-full and disconnected panels, the opponent-left notice and the game-over
// panel with its particles, the two gliding avatars and the home control. It gives the match controller and
// the room manager their views and binds every control.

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
// The extras: the controls' row, the chat, the goal freeze, the end card's offer, the quit dialog.
inline constexpr std::string_view kQuit = "Match/Controls/Quit";
inline constexpr std::string_view kChat = "Match/Controls/Chat";
inline constexpr std::string_view kFreeze = "Match/Controls/Freeze";
inline constexpr std::string_view kFreezeCount = "Match/Controls/Freeze/Count";
inline constexpr std::string_view kFreezeEffect = "Match/Freeze Effect";
inline constexpr std::string_view kLeftBubble = "Match/Left Bubble/Bubble";
inline constexpr std::string_view kLeftBubbleText = "Match/Left Bubble/Bubble/Text";
inline constexpr std::string_view kRightBubble = "Match/Right Bubble/Bubble";
inline constexpr std::string_view kRightBubbleText = "Match/Right Bubble/Bubble/Text";
inline constexpr std::string_view kChatPanel = "Match/Chat Panel";
inline constexpr std::string_view kChatLine1 = "Match/Chat Panel/Card/Lines/Line 1";  // to Line 6
inline constexpr std::string_view kChatLine1Label = "Match/Chat Panel/Card/Lines/Line 1/Label";
inline constexpr std::string_view kChatMessage = "Match/Chat Panel/Card/Message";
inline constexpr std::string_view kChatSend = "Match/Chat Panel/Card/Send";
inline constexpr std::string_view kChatClose = "Match/Chat Panel/Card/Close";
inline constexpr std::string_view kResultTitle = "Match/Game Over Panel/Title";
inline constexpr std::string_view kResultNote = "Match/Game Over Panel/Note";
inline constexpr std::string_view kWinnerCoins = "Match/Game Over Panel/Coins";
inline constexpr std::string_view kDoubleCoins = "Match/Game Over Panel/Double Coins";
inline constexpr std::string_view kRewardPanel = "Match/Reward Panel";
inline constexpr std::string_view kRewardMessage = "Match/Reward Panel/Card/Message";
inline constexpr std::string_view kRewardOk = "Match/Reward Panel/Card/OK";
inline constexpr std::string_view kQuitPanel = "Match/Quit Panel";
inline constexpr std::string_view kQuitMessage = "Match/Quit Panel/Card/Message";
inline constexpr std::string_view kQuitSubMessage = "Match/Quit Panel/Card/Sub Message";
inline constexpr std::string_view kQuitConfirm = "Match/Quit Panel/Card/Confirm";
inline constexpr std::string_view kQuitConfirmLabel = "Match/Quit Panel/Card/Confirm/Label";
inline constexpr std::string_view kQuitCancel = "Match/Quit Panel/Card/Cancel";
inline constexpr std::string_view kSearchingStake = "Match/Searching Panel/Stake";
inline constexpr std::string_view kSearchingQuit = "Match/Searching Panel/Quit";
inline constexpr std::string_view kRoomCodeStake = "Match/Room Code Panel/Stake";
// World objects: the freeze fields in the room master's goal mouth and in the other player's.
inline constexpr std::string_view kFreezeFieldFirst = "Freeze Field FIRSTPLAYER";
inline constexpr std::string_view kFreezeFieldSecond = "Freeze Field SECONDPLAYER";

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
    kQuit,
    kChat,
    kFreeze,
    kFreezeCount,
    kFreezeEffect,
    kLeftBubble,
    kLeftBubbleText,
    kRightBubble,
    kRightBubbleText,
    kChatPanel,
    kChatLine1,
    kChatLine1Label,
    kChatMessage,
    kChatSend,
    kChatClose,
    kResultTitle,
    kResultNote,
    kWinnerCoins,
    kDoubleCoins,
    kRewardPanel,
    kRewardMessage,
    kRewardOk,
    kQuitPanel,
    kQuitMessage,
    kQuitSubMessage,
    kQuitConfirm,
    kQuitConfirmLabel,
    kQuitCancel,
    kSearchingStake,
    kSearchingQuit,
    kRoomCodeStake,
    kFreezeFieldFirst,
    kFreezeFieldSecond,
};

inline constexpr std::string_view kSearchingMessage = "Searching for an opponent...";
inline constexpr std::string_view kServiceFullText =
    "The game service is full right now. Please try again in a few minutes.";

}  // namespace match_screen

void BuildMatchScreen(engine::Device& device, match::SoccerGameManager& controller,
                      match::NetworkRoomManager& rooms);

}  // namespace scenes
