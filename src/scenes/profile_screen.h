#pragma once
// The menu's identity screens as scene data: the first-launch welcome screen with its pager (guest or
// log in), the balances and the edit control on the player panel, the profile editor with its avatar
// strip, the upgrade reward, the loader shown while a login's cloud copy comes down, and the social
// button of the settings; plus the object "FacebookLogin" carrying the identity component with all its
// references set and every control bound.
//
// The menu scene's builder calls BuildProfileScreen after BuildMenuScreen, whose canvas and player panel
// it extends.

#include <string>
#include <string_view>

#include "platform/engine.h"

namespace scenes {

namespace profile_screen {

inline constexpr std::string_view kObject = "FacebookLogin";

// The welcome screen: over the whole menu until the player chooses.
inline constexpr std::string_view kLoginPanel = "Menu/Login Panel";
inline constexpr std::string_view kWelcome = "Menu/Login Panel/Welcome";
inline constexpr std::string_view kWelcomePrevious = "Menu/Login Panel/Previous";
inline constexpr std::string_view kWelcomeNext = "Menu/Login Panel/Next";
inline constexpr std::string_view kFaces = "Menu/Login Panel/Faces";
inline constexpr std::string_view kGuest = "Menu/Login Panel/Guest";
inline constexpr std::string_view kLogin = "Menu/Login Panel/Login";
inline constexpr std::string_view kLoginMessage = "Menu/Login Panel/Message";

// The player panel's additions: its picture is the control that opens the editor.
inline constexpr std::string_view kEdit = "Menu/Player Panel/Avatar";
inline constexpr std::string_view kPicture = "Menu/Player Panel/Avatar/Picture";
inline constexpr std::string_view kGems = "Menu/Player Panel/Gems/Amount";
inline constexpr std::string_view kFreeze = "Menu/Player Panel/Freeze/Amount";

// The editor.
inline constexpr std::string_view kEditPanel = "Menu/Edit Profile Panel";
inline constexpr std::string_view kNameField = "Menu/Edit Profile Panel/Card/Name";
inline constexpr std::string_view kAvatarStrip = "Menu/Edit Profile Panel/Card/Avatars";
inline constexpr std::string_view kAvatarPrevious = "Menu/Edit Profile Panel/Card/Previous";
inline constexpr std::string_view kAvatarNext = "Menu/Edit Profile Panel/Card/Next";
inline constexpr std::string_view kSave = "Menu/Edit Profile Panel/Card/Save";
inline constexpr std::string_view kEditClose = "Menu/Edit Profile Panel/Card/Close";

// The upgrade reward, the loader and the settings' social button.
inline constexpr std::string_view kUpgradePanel = "Menu/Upgrade Reward Panel";
inline constexpr std::string_view kUpgradeAmount = "Menu/Upgrade Reward Panel/Card/Amount";
inline constexpr std::string_view kUpgradeBalance = "Menu/Upgrade Reward Panel/Card/Balance";
inline constexpr std::string_view kUpgradeCollect = "Menu/Upgrade Reward Panel/Card/Collect";
inline constexpr std::string_view kLoader = "Menu/Profile Loader";
inline constexpr std::string_view kSocialButton = "Menu/Settings Panel/Card/Social";

// Avatar button `index` of the editor ("Menu/Edit Profile Panel/Card/Avatars/Avatar 3").
std::string AvatarPath(int index);
// Page `index` of the welcome pager.
std::string WelcomePagePath(int index);

inline constexpr int kWelcomePages = 3;
// What a returning player gets once for having played before the upgrade marker existed.
inline constexpr int kUpgradeRewardCoins = 1000;

// Every path above, for the test that resolves each one in the built screen: a path added above goes here
// too.
inline constexpr std::string_view kPaths[] = {
    kObject,         kLoginPanel,    kWelcome,        kWelcomePrevious,
    kWelcomeNext,    kFaces,         kGuest,          kLogin,
    kLoginMessage,   kEdit,          kPicture,        kGems,
    kFreeze,         kEditPanel,     kNameField,      kAvatarStrip,
    kAvatarPrevious, kAvatarNext,    kSave,           kEditClose,
    kUpgradePanel,   kUpgradeAmount, kUpgradeBalance, kUpgradeCollect,
    kLoader,         kSocialButton,
};

}  // namespace profile_screen

void BuildProfileScreen(engine::Device& device);

}  // namespace scenes
