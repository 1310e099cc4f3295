#pragma once
// The controller of the "menu" scene: shows the balance and the settings icons, runs the main panel and
// the panels reached from it, checks the stake before an online match, writes the player's choice into
// the match settings (core::LevelManager) and loads the scene of the chosen mode. It also owns the
// menu's small dialogs (settings switches, rewards, the level-up announcement) and two helpers other
// parts of the game call: the compact coin format and the challenge readiness test.
//
// The scene data builds the panels and sets every reference below; a reference left empty makes the
// steps that use it do nothing. The object carrying this component must be named "MenuManager", where
// the progression looks for the level-up check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/level_manager.h"
#include "core/level_up_announcer.h"
#include "core/menu_controller.h"
#include "core/scene_names.h"
#include "core/share_links.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace menu {

class MenuManager : public engine::Component, public core::LevelUpAnnouncer, public core::MenuController {
 public:
  using City = core::LevelManager::City;

  static constexpr std::string_view OBJECT_NAME = "MenuManager";
  // The scenes the launchers load.
  static constexpr std::string_view SOCCER_SCENE = core::scene::kSoccerGameplay;
  static constexpr std::string_view CARROM_OFFLINE_SCENE = core::scene::kCarromOffline;
  static constexpr std::string_view MASTER_STRIKE_SCENE = core::scene::kCarromMasterStrike;
  static constexpr std::string_view HELP_SCENE = core::scene::kSoccerHelp;
  // The trigger of the menu animator that plays the panel-change fade.
  static constexpr std::string_view FADE_TRIGGER = "fade";
  // Seconds after the menu starts before the background music begins.
  static constexpr double MUSIC_DELAY = 0.5;
  static constexpr std::string_view MUSIC_INVOKE = "PlayBackgroundMusic";
  // 24 hours and 1 millisecond in 100-nanosecond ticks: the wait between two challenge rounds.
  static constexpr int64_t MASTER_STRIKE_WAIT_TICKS = 864'000'010'000;
  static constexpr int32_t LEVEL_UP_COINS = 1000;
  // The application store's page of a package: this prefix followed by the package identifier.
  static constexpr std::string_view STORE_PAGE_PREFIX = core::links::STORE_PAGE_PREFIX;

  // Settings (scene values).
  float MarketAndroidVersion = 0.9f;  // lowest version that may be used; a lower one is stopped
  std::string forceUpdateMessage;     // shown on the update panel
  bool showBannerOffline = true;      // banner stays visible when the offline game is launched
  std::string packagname = std::string(core::links::PACKAGE_ID);  // the application's package identifier
  // The maker's pages on the social network and on the microblogging service.
  std::string likeUsUrl = std::string(core::links::SOCIAL_PAGE);
  std::string followUsUrl = std::string(core::links::MICROBLOG_PAGE);
  bool showCustomMessages = false;  // what the custom-message icon shows before its switch was ever used
  // The version label read at start; empty reads the application's own label. A label that is not a
  // decimal number leaves AppVersion at its default (logged), so an odd label never locks players out.
  std::string versionLabel;

  // State.
  float AppVersion = 1;  // the application's version, from its label at start
  int32_t coins = 0;     // the coin balance as last read

  // The main screen.
  engine::Ref<engine::GameObject> gameTitle, menuPanel, menuPanelHelp, rewardContainer, playerAvatar,
      levelNumberView, watchAdButton, settingsButton, leaderBoardButton, helpButton, shopIcon,
      masterStrikeIcon, masterStrikeLable, playerPanel, shareButton;
  // The city selection, the private match and its code entry.
  engine::Ref<engine::GameObject> betPanel, privateGamePanel, roomIdPanel;
  engine::Ref<engine::InputField> roomNameField;
  // Alerts.
  engine::Ref<engine::GameObject> noCoinsPanel, quitPanel, forceUpdatePanel;
  engine::Ref<engine::Text> noCoinsDetail, forceUpdateText;
  // The invite panel's line for a player who is not logged in to the social network.
  engine::Ref<engine::GameObject> inviteLoginHint;
  // Other panels.
  engine::Ref<engine::GameObject> leaderBoardPanel, storePanel, settingsPanel, levelUpPanel, invitePanel,
      watchAdPanel, adRewardedPanel, adRewardedRetryPanel, adRewardedNotAvailablePanel, rateUsPanel;
  // Texts: the balance, the level-up dialog's level, and the reward dialogs' amounts.
  engine::Ref<engine::Text> coinsText, levelNumber, rewardMessage, watchAddMessage, watchApXp, facebookXp,
      inviteXp;
  // The menu's animator (trigger "fade") and the challenge icon's animator (disabled in the scene; its
  // object's first child is the ready mark).
  engine::Ref<engine::Animator> anim, masterStrikerAnimator;
  // The four settings icons and their two faces.
  engine::Ref<engine::Image> audioToggle, musicToggle, vibrationToggle, messageToggle;
  engine::Sprite enabledAudio, diabledAudio;  // (sic)

  // The compact coin format: up to 9999 (negatives included) in plain digits, then "K" and "M" with two
  // decimals unless the amount is a whole number of thousands or millions (12500 -> "12.50K").
  static std::string getRepresentationcoins(int32_t amount);
  // The stake of an online match in a city: 250 for DELHI and for any value outside the table.
  static int32_t GetBetFromCity(City city);
  // The application's version label as a decimal number; nothing for a label that is not one.
  static std::optional<float> ParseVersionLabel(std::string_view label);

  // Whether the challenge may be offered: a named player who finished the tutorial, 24 hours after the
  // start of the last round.
  bool IsMasterStrikeReady() const;
  // Opens the private-match panel and the code entry with `code` filled in (a received invitation).
  void OpenGameRoom(std::string_view code) const override;
  // Shows or hides the banner, when an advert manager exists.
  void HandleBannerAd(bool show);
  // True when the main camera (or, without one, the screen) is at most half as wide as it is tall.
  bool CanShowBannerAdInGame() const;
  void hideMenuItems();
  void showMenuItems();

  // Button handlers: the main screen and the launchers.
  void OnMultiplyerClicked();
  void OnPlayGameClicked(City city);
  void GoBackToMenu();
  void OnPlayWithFriendsClicked();
  void ClosePrivateMatchPanel();
  void OnCreateRoomClicked();
  void OnJoinRoomClicked();
  void closeEnterJoinPanel();
  void OnJoinUserEnteredRoom();
  void OnOfflineClicked();
  void LaunchHelpMode();
  void HelpItemClicked();
  void LaunchMasterStrike();
  void closeNoCoinsAlert();
  // The shop icon: opens the striker store when one exists.
  void OpenStore();
  void CloseStore();
  void QuitGame();
  void CancelQuit();
  // The update panel's button: the store page of `packagname`.
  void UpdateApp();

  // Sharing and rating: the share sheet with the menu's text, the store page, the maker's pages, and
  // the rate-us prompt's two buttons (rating turns the prompt off for good).
  void ShareApp();
  void RateUs();
  void LikeUs();
  void FollowUs();
  void RateUsClicked();
  void RateUsLaterClicked();

  // Leaderboard and social buttons; each forwards only when its component exists.
  void ShowLeaderBoard();
  void HideLeaderBoard();
  void OnClickAllTimeLeaderBoard();
  void OnClickTodaysLeaderBoard();
  void OnClickWeeksLeaderBoard();
  void ClearLeadeboard();
  void InviteFacebookFriends();
  void ShareFacebook();

  // Rewards, invitations and the level-up dialog.
  void showCoinRewardPanel(int32_t rewardCoins, int32_t xp) override;
  void showRewardedReTryPanel() const;
  void showRewardedNotAvailable() const;
  void watchAdClicked();
  void WatchVideoClicked();
  void watchAdCloseClicked();
  void rewardedDialogOkClicked() const;
  void rewardedDialogRetryClicked();
  void CloseRewardNotAvailable();
  void FacebooInviteClicked();
  void FacebookInviteCloseClicked();
  void CanShowLevelUp() override;
  void CollectLevelUpCoins();

  // Settings.
  void ShowSettings();
  void CloseSettings();
  void ToggleAudio();
  void ToggleMusic();
  void ToggleVibration();
  void ToggleCustomMessage();

  void Start() override;
  void Update() override;

 private:
  void Fade() const;
  // Loads `scene`, or logs and stays in the menu when this build has no such scene.
  bool LoadModeScene(std::string_view scene);
  // Sets one settings icon to its "on" or "off" face.
  void ShowSwitch(const engine::Ref<engine::Image>& icon, bool on) const;
  void ShowBalance();
  template <class T>
  T* Neighbour() const {
    return device().FindObjectOfType<T>();
  }
};

}  // namespace menu
