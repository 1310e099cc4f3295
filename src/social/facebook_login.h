#pragma once
// The menu scene's identity component: at start it opens the first-launch login panel or the menu (with
// the one-time upgrade reward), makes a guest profile or logs the player in to the social network through
// the network's own login form, fetches the first name and the profile photo, links the login to the
// cloud identity and downloads the cloud copy, fills the profile panel (name, picture, coins, gems,
// freezes), runs the profile editor (name and avatar) and logs the player out again from the settings.
//
// It lives in the menu scene only and is recreated with it; what must outlive it is in the profile store,
// the run's two pictures (core::LevelManager) and the cloud record. The scene data sets every reference
// below; a reference left empty makes the steps that use it do nothing. Other parts of the game find the
// component by type. Invitations, incoming requests and shares are built on it: they add their
// operations here and use the same network and references.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/share_links.h"
#include "core/social_sharing.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/ui.h"

namespace social {

struct SocialLoginOutcome;

class FacebookLogin : public engine::Component, public core::SocialSharing {
 public:
  static constexpr int32_t DEFAULT_COINS = 5000;
  static constexpr int32_t DEFAULT_GEMS = 10;
  static constexpr int32_t FACEBOOK_PROFILE_AVATAR = -1;
  static constexpr std::string_view EXISTING_KEY = "existing_player_v1.5";
  static constexpr int32_t SHARE_COINS = 500;
  static constexpr int32_t INVITE_COINS = 2000;
  // The game's web page, which the share posts (and every share text ends with).
  static constexpr std::string_view SHARE_URL = core::links::SHARE_URL;
  static constexpr std::string_view SHARE_PICTURE = core::links::SHARE_PICTURE;
  // The invitation's request dialog.
  static constexpr std::string_view INVITE_MESSAGE = "Download Tarnwick";
  static constexpr std::string_view INVITE_DATA = "invite";
  static constexpr std::string_view INVITE_TITLE = "Invite & Get Coins";
  static constexpr int32_t INVITE_MAX_RECIPIENTS = 2;
  // The share-link dialog.
  static constexpr std::string_view SHARE_TITLE = "Tarnwick";
  static constexpr std::string_view SHARE_DESCRIPTION = "Download Now!";
  // The graph paths of the first name and of the player's own square photo.
  static constexpr std::string_view FIRST_NAME_PATH = "me?fields=first_name";
  static constexpr std::string_view PHOTO_PATH = "me/picture?type=square&width=100&height=100&redirect=false";
  static constexpr std::string_view FADE_TRIGGER = "fade";
  // A guest's name: this prefix and a number from GUEST_MIN to GUEST_MAX.
  static constexpr std::string_view GUEST_PREFIX = "Guest";
  static constexpr int32_t GUEST_MIN = 1000;
  static constexpr int32_t GUEST_MAX = 9999;

  // ---- Scene values ----

  // The avatar buttons of the editor, in avatar order; each button's first child's first child carries
  // the picture. Entry 0 shows the social photo for a logged-in player.
  std::vector<engine::Ref<engine::GameObject>> avatars;
  engine::Sprite defaultAvatar;  // entry 0's picture, given back at logout
  engine::Color avatarSelectedColor = engine::Color::White();
  engine::Color avatarUnSelectedColor = engine::Color::White();
  int32_t rewardCoins = 0;  // the upgrade reward

  engine::Ref<engine::Image> uPic;
  engine::Ref<engine::Text> playerName;
  engine::Ref<engine::InputField> playerNameInput;
  engine::Ref<engine::Text> playerCoins, playerGems, playerPowerUps;
  engine::Ref<engine::GameObject> loginPanel, menuPanel, helpmenuPanel, profilePanel, editProfilePanel,
      rewardCotainer, leaderBoardPanel, loader, settingsPanel, rewardPanel;
  engine::Ref<engine::Text> rewardCoinsText, coinsText;
  // The settings' social button and its two faces.
  engine::Ref<engine::Image> facebookButton;
  engine::Sprite logInSprite, logOutSprite;
  engine::Ref<engine::Animator> anim, masterStrikerAnimator;
  // Collects diagnostic lines when set; never shown to players by default.
  engine::Ref<engine::Text> logView;
  // The login panel's line for the network's words about a failed login (empty otherwise).
  engine::Ref<engine::Text> loginMessage;

  // The menu's helpers, which this component does not own: the compact coin format and whether the
  // daily challenge may be offered. Plain decimal and "not ready" when the scene sets none.
  std::function<std::string(int32_t)> coinFormat;
  std::function<bool()> masterStrikeReady;

  // ---- Operations bound to controls ----

  void PlayAsGuest();
  void Login();
  void FacebookButtonClick();
  void showEditProfilePanel();
  void closeEditProfilePanel();
  void OnAvatarClicked(engine::GameObject& avatarButton);
  void savePlayerName();
  void CollectRewardCoins();

  // ---- Called by other parts of the game ----

  // After a successful cloud download.
  void loadProfilePhoto();
  void showHomeScreen();
  // After a failed one.
  void getUserFacebookData();
  // Refreshes the three balance labels.
  void setPlayerCoins();
  // Asks the network for the first name when none is stored.
  void loadProfileName();
  // The address that opened the game: a request whose data is a private room's code opens that room's
  // entry in the menu; every request read is deleted at the network, so it acts once.
  void checkRequestIDPresent();

  // The menu's invite button: the request dialog; each friend invited pays INVITE_COINS, the dialog the
  // invitation XP once.
  void Challenge() override;
  // The menu's share button: the share-link dialog; a posted share pays SHARE_COINS and the share XP.
  void ShareFacebook() override;

  // State, for the parts built on this component.
  int32_t SelectedAvatarIndex() const { return selectedAvatarIndex; }
  bool IsLoginFromSettings() const { return isLoginFromSettings; }

  void Awake() override;
  void Start() override;

 private:
  bool LoggedIn() const;
  void OnInitialized();
  void OnLoginAnswered(const SocialLoginOutcome& outcome);
  void OnLoginDownloaded(const SocialLoginOutcome& outcome);
  void OpenMenu();
  void OnInviteAnswered(const engine::social::AppRequestResult& result);
  void OnShareAnswered(const engine::social::ShareLinkResult& result);
  void OnRequestRead(const engine::social::GraphResult& result);
  // Credits `coins` and grants `xp`, pushes the balance to the cloud and shows the reward; only in a
  // scene with the menu controller.
  void PayReward(int32_t coins, int32_t xp);
  void ShowLogin(bool shown);
  void ShowName(const std::string& name);
  std::string NewGuestName();
  void Log(const std::string& line);
  void Play(std::string_view sound) const;
  void Fade() const;
  void SetSocialButton();
  // Tints `button` as chosen and every other avatar button as not.
  void Choose(engine::GameObject* button);
  engine::GameObject* AvatarButton(int32_t index) const;
  engine::Image* AvatarPicture(int32_t index) const;
  // Shows `picture` as the player's and makes it the run's picture for matches.
  void ShowPlayerPicture(const engine::Sprite& picture);
  void ShowAvatar(int32_t index);
  std::string Coins(int32_t amount) const;

  engine::Ref<engine::GameObject> selectedAvatar;
  int32_t selectedAvatarIndex = 0;
  bool isLoginFromSettings = false;
  bool getDataFromServerFailed = false;
};

}  // namespace social
