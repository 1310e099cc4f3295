#pragma once
// The main menu's screen as scene data: the canvas with the title, the player panel (picture, name,
// level, coins), the main panel and its tutorial variant, the challenge and reward buttons, the icon bar,
// the city selection, the private match and its code entry, and every dialog of the menu; plus the object
// "MenuManager" carrying the menu controller with all its references set and every control bound.
//
// The menu scene's builder calls BuildMenuScreen after it has made the persistent singletons; the
// progression's two level labels are the texts at kLevelNumberText and kLevelXpText.

#include <string_view>

#include "platform/engine.h"

namespace scenes {

// Paths of the screen's objects, for the automation driver and tests. Every button is addressed by the
// object that carries its Button; its label is the child "Label".
namespace menu_screen {

inline constexpr std::string_view kRoot = "Menu";
inline constexpr std::string_view kManager = "MenuManager";

// The main screen.
inline constexpr std::string_view kTitle = "Menu/Title";
inline constexpr std::string_view kPlayerPanel = "Menu/Player Panel";
inline constexpr std::string_view kAvatar = "Menu/Player Panel/Avatar";
inline constexpr std::string_view kPlayerName = "Menu/Player Panel/Avatar/Name";
inline constexpr std::string_view kLevelView = "Menu/Player Panel/Level";
inline constexpr std::string_view kLevelNumberText = "Menu/Player Panel/Level/Star/Level Number";
inline constexpr std::string_view kLevelXpText = "Menu/Player Panel/Level/XP";
inline constexpr std::string_view kCoinsText = "Menu/Player Panel/Coins/Amount";
inline constexpr std::string_view kMainPanel = "Menu/Main Panel";
inline constexpr std::string_view kPlayOnline = "Menu/Main Panel/Play Online";
inline constexpr std::string_view kPlayWithFriends = "Menu/Main Panel/Play With Friends";
inline constexpr std::string_view kCarrom = "Menu/Main Panel/Carrom";
inline constexpr std::string_view kTutorialPanel = "Menu/Tutorial Panel";
inline constexpr std::string_view kStartTutorial = "Menu/Tutorial Panel/Start Tutorial";
inline constexpr std::string_view kTutorialPlayOnline = "Menu/Tutorial Panel/Play Online";
inline constexpr std::string_view kTutorialPlayWithFriends = "Menu/Tutorial Panel/Play With Friends";
inline constexpr std::string_view kTutorialCarrom = "Menu/Tutorial Panel/Carrom";
inline constexpr std::string_view kChallenge = "Menu/Vezodi Zereve";
inline constexpr std::string_view kChallengeReadyMark = "Menu/Vezodi Zereve/Ready Mark";
inline constexpr std::string_view kChallengeLabel = "Menu/Vezodi Zereve Label";
inline constexpr std::string_view kRewards = "Menu/Rewards";
inline constexpr std::string_view kFreeCoins = "Menu/Rewards/Free Coins";
inline constexpr std::string_view kInvite = "Menu/Rewards/Invite";
inline constexpr std::string_view kSettings = "Menu/Settings";
inline constexpr std::string_view kLeaderboard = "Menu/Leaderboard";
inline constexpr std::string_view kHelp = "Menu/Help";
inline constexpr std::string_view kShop = "Menu/Shop";

// The city selection: one card per city, named after it ("Menu/City Selection/Cities/Dubai").
inline constexpr std::string_view kCitySelection = "Menu/City Selection";
inline constexpr std::string_view kCityBack = "Menu/City Selection/Back";
inline constexpr std::string_view kCities = "Menu/City Selection/Cities";

// Dialogs: each is a full-screen shade with its card.
inline constexpr std::string_view kPrivateMatchPanel = "Menu/Private Match Panel";
inline constexpr std::string_view kCreateRoom = "Menu/Private Match Panel/Card/Create Room";
inline constexpr std::string_view kJoinRoom = "Menu/Private Match Panel/Card/Join Room";
inline constexpr std::string_view kPrivateMatchClose = "Menu/Private Match Panel/Card/Close";
inline constexpr std::string_view kRoomCodePanel = "Menu/Room Code Panel";
inline constexpr std::string_view kRoomCodeField = "Menu/Room Code Panel/Card/Code";
inline constexpr std::string_view kRoomCodeJoin = "Menu/Room Code Panel/Card/Join";
inline constexpr std::string_view kRoomCodeClose = "Menu/Room Code Panel/Card/Close";
inline constexpr std::string_view kNoCoinsPanel = "Menu/No Coins Panel";
inline constexpr std::string_view kNoCoinsDetail = "Menu/No Coins Panel/Card/Detail";
inline constexpr std::string_view kNoCoinsOk = "Menu/No Coins Panel/Card/OK";
inline constexpr std::string_view kQuitPanel = "Menu/Quit Panel";
inline constexpr std::string_view kQuitYes = "Menu/Quit Panel/Card/Yes";
inline constexpr std::string_view kQuitNo = "Menu/Quit Panel/Card/No";
inline constexpr std::string_view kUpdatePanel = "Menu/Update Panel";
inline constexpr std::string_view kUpdateMessage = "Menu/Update Panel/Card/Message";
inline constexpr std::string_view kUpdateButton = "Menu/Update Panel/Card/Update";
inline constexpr std::string_view kSettingsPanel = "Menu/Settings Panel";
inline constexpr std::string_view kSettingsClose = "Menu/Settings Panel/Card/Close";
inline constexpr std::string_view kSoundSwitch = "Menu/Settings Panel/Card/Sound/Switch";
inline constexpr std::string_view kMusicSwitch = "Menu/Settings Panel/Card/Music/Switch";
inline constexpr std::string_view kVibrationSwitch = "Menu/Settings Panel/Card/Vibration/Switch";
inline constexpr std::string_view kChatSwitch = "Menu/Settings Panel/Card/Chat/Switch";
inline constexpr std::string_view kLeaderboardPanel = "Menu/Leaderboard Panel";
inline constexpr std::string_view kLeaderboardClose = "Menu/Leaderboard Panel/Card/Close";
inline constexpr std::string_view kAllTimeTab = "Menu/Leaderboard Panel/Card/Tabs/All Time";
inline constexpr std::string_view kMonthTab = "Menu/Leaderboard Panel/Card/Tabs/Month";
inline constexpr std::string_view kWeekTab = "Menu/Leaderboard Panel/Card/Tabs/Week";
inline constexpr std::string_view kLevelUpPanel = "Menu/Level Up Panel";
inline constexpr std::string_view kLevelUpLevel = "Menu/Level Up Panel/Card/Star/Level";
inline constexpr std::string_view kLevelUpCollect = "Menu/Level Up Panel/Card/Collect";
inline constexpr std::string_view kWatchAdPanel = "Menu/Watch Ad Panel";
inline constexpr std::string_view kWatchAdMessage = "Menu/Watch Ad Panel/Card/Message";
inline constexpr std::string_view kWatchAdXp = "Menu/Watch Ad Panel/Card/XP";
inline constexpr std::string_view kWatchVideo = "Menu/Watch Ad Panel/Card/Watch";
inline constexpr std::string_view kWatchAdClose = "Menu/Watch Ad Panel/Card/Close";
inline constexpr std::string_view kRewardPanel = "Menu/Reward Panel";
inline constexpr std::string_view kRewardMessage = "Menu/Reward Panel/Card/Message";
inline constexpr std::string_view kRewardOk = "Menu/Reward Panel/Card/OK";
inline constexpr std::string_view kVideoRetryPanel = "Menu/Video Retry Panel";
inline constexpr std::string_view kVideoRetry = "Menu/Video Retry Panel/Card/Retry";
inline constexpr std::string_view kNoVideoPanel = "Menu/No Video Panel";
inline constexpr std::string_view kNoVideoOk = "Menu/No Video Panel/Card/OK";
inline constexpr std::string_view kInvitePanel = "Menu/Invite Panel";
inline constexpr std::string_view kInviteFriends = "Menu/Invite Panel/Card/Invite/Send";
inline constexpr std::string_view kShareGame = "Menu/Invite Panel/Card/Share/Send";
inline constexpr std::string_view kInviteClose = "Menu/Invite Panel/Card/Close";
inline constexpr std::string_view kInviteLoginHint = "Menu/Invite Panel/Card/Login Hint";
inline constexpr std::string_view kShareApp = "Menu/Share";
inline constexpr std::string_view kMoreGames = "Menu/Settings Panel/Card/More Games";
inline constexpr std::string_view kMoreGamesPanel = "Menu/More Games Panel";
inline constexpr std::string_view kMoreGamesClose = "Menu/More Games Panel/Card/Close";
// The panel's rows are "Game 1", "Game 2", ...; each row's store button is ".../Get".
inline constexpr std::string_view kMoreGamesFirstGet = "Menu/More Games Panel/Card/Game 1/Get";
inline constexpr std::string_view kRateUsPanel = "Menu/Rate Us Panel";
inline constexpr std::string_view kRateUsRate = "Menu/Rate Us Panel/Card/Rate";
inline constexpr std::string_view kRateUsLater = "Menu/Rate Us Panel/Card/Later";
inline constexpr std::string_view kRateUs = "Menu/Settings Panel/Card/Rate Us";
inline constexpr std::string_view kLikeUs = "Menu/Settings Panel/Card/Like Us";
inline constexpr std::string_view kFollowUs = "Menu/Settings Panel/Card/Follow Us";

// Every path above, for the test that resolves each one in the built screen: a path added above goes here
// too.
inline constexpr std::string_view kPaths[] = {
    kRoot,
    kManager,
    kTitle,
    kPlayerPanel,
    kAvatar,
    kPlayerName,
    kLevelView,
    kLevelNumberText,
    kLevelXpText,
    kCoinsText,
    kMainPanel,
    kPlayOnline,
    kPlayWithFriends,
    kCarrom,
    kTutorialPanel,
    kStartTutorial,
    kTutorialPlayOnline,
    kTutorialPlayWithFriends,
    kTutorialCarrom,
    kChallenge,
    kChallengeReadyMark,
    kChallengeLabel,
    kRewards,
    kFreeCoins,
    kInvite,
    kSettings,
    kLeaderboard,
    kHelp,
    kShop,
    kCitySelection,
    kCityBack,
    kCities,
    kPrivateMatchPanel,
    kCreateRoom,
    kJoinRoom,
    kPrivateMatchClose,
    kRoomCodePanel,
    kRoomCodeField,
    kRoomCodeJoin,
    kRoomCodeClose,
    kNoCoinsPanel,
    kNoCoinsDetail,
    kNoCoinsOk,
    kQuitPanel,
    kQuitYes,
    kQuitNo,
    kUpdatePanel,
    kUpdateMessage,
    kUpdateButton,
    kSettingsPanel,
    kSettingsClose,
    kSoundSwitch,
    kMusicSwitch,
    kVibrationSwitch,
    kChatSwitch,
    kLeaderboardPanel,
    kLeaderboardClose,
    kAllTimeTab,
    kMonthTab,
    kWeekTab,
    kLevelUpPanel,
    kLevelUpLevel,
    kLevelUpCollect,
    kWatchAdPanel,
    kWatchAdMessage,
    kWatchAdXp,
    kWatchVideo,
    kWatchAdClose,
    kRewardPanel,
    kRewardMessage,
    kRewardOk,
    kVideoRetryPanel,
    kVideoRetry,
    kNoVideoPanel,
    kNoVideoOk,
    kInvitePanel,
    kInviteFriends,
    kShareGame,
    kInviteClose,
    kInviteLoginHint,
    kShareApp,
    kMoreGames,
    kMoreGamesPanel,
    kMoreGamesClose,
    kMoreGamesFirstGet,
    kRateUsPanel,
    kRateUsRate,
    kRateUsLater,
    kRateUs,
    kLikeUs,
    kFollowUs,
};

// The text shown on the update panel.
inline constexpr std::string_view kForceUpdateMessage =
    "A new version of Brevanta is out. Update now to keep playing online.";

}  // namespace menu_screen

// Builds the screen into the scene being built, with the canvas named menu_screen::kRoot. Reads the
// profile for the player's name and picture shown until the profile component takes over, and for the
// balance shown until the menu's controller starts (the first frame is drawn before it does).
void BuildMenuScreen(engine::Device& device);

}  // namespace scenes
