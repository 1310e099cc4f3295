/*
 * Answers the buttons of the main menu: it opens and closes panels, starts the game scenes, flips
 * the stored settings and reports rewards. A launcher writes the player's choice into the shared
 * LevelManager, settles the banner and then loads a scene, so the choice has to be stored before
 * the load. Balance, switches and tutorial state live in the profile preferences; the fields here
 * are copies that are read again when needed. Adverts, leaderboard, store and social sharing are
 * looked up at the moment of use, and an absent one turns that part of the action into nothing.
 */
#include "menu/menu_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "core/advert_placement.h"
#include "core/audio_manager.h"
#include "core/balance.h"
#include "core/coin_format.h"
#include "core/leader_board_manager.h"
#include "core/profile_keys.h"
#include "core/scene_views.h"
#include "core/share_manager.h"
#include "core/share_texts.h"
#include "menu/menu_neighbours.h"
#include "platform/app.h"
#include "platform/social_network.h"

namespace menu {

using core::Show;
namespace {

namespace profile = core::profile;
using GameMode = core::LevelManager::GameMode;

}  // namespace

std::string MenuManager::getRepresentationcoins(int32_t amount) {
  return core::CompactCoins(amount);
}

// DELHI, and any value without a case of its own, ends at the lowest-named stake, BET_250, so a
// caller gets a stake for whatever city it passes.
int32_t MenuManager::GetBetFromCity(City city) {
  switch (city) {
    case City::DUBAI:
      return core::LevelManager::BET_500;
    case City::LONDON:
      return core::LevelManager::BET_2500;
    case City::THAILAND:
      return core::LevelManager::BET_5K;
    case City::SYDNEY:
      return core::LevelManager::BET_10K;
    case City::NEWYORK:
      return core::LevelManager::BET_50K;
    case City::DELHI:
      break;
  }
  return core::LevelManager::BET_250;
}

std::optional<float> MenuManager::ParseVersionLabel(std::string_view label) {
  // Digits with at most one point between digits: "1.5", "2". from_chars alone would also take signs,
  // exponents, "inf" and "nan", none of which is a version.
  const std::size_t point = label.find('.');
  // An empty part is refused, which rules out ".5" and "5.". In "1.2.3" the split at the first
  // point leaves "2.3" as the second part, and its point is not a digit, so that label is refused
  // too.
  const auto digits = [](std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (point == std::string_view::npos ? !digits(label)
                                      : !digits(label.substr(0, point)) || !digits(label.substr(point + 1))) {
    return std::nullopt;
  }
  float value = 0;
  const auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), value);
  // Digits alone do not guarantee a value: a number too large for a float is reported as an error.
  // Requiring the end of the label makes sure that nothing was left unread.
  if (error != std::errc() || end != label.data() + label.size()) return std::nullopt;
  return value;
}

bool MenuManager::IsMasterStrikeReady() const {
  const engine::Prefs& prefs = device().prefs();
  // A player without a name, or one whose tutorial is still pending, is not offered the challenge,
  // whatever the stored time says.
  if (profile::GetString(prefs, profile::NAME).empty()) return false;
  if (profile::IsOn(prefs, profile::SHOW_HELP)) return false;

  std::optional<int64_t> last = engine::ParseTicks(profile::GetString(prefs, profile::MASTER_STRIKE_TIME));
  if (!last) {
    // An unreadable stored moment counts as no round at all, like the absent key: the mark is only a
    // hint, and the challenge scene keeps its own clock.
    device().log().warn("menu: the stored challenge time is not a tick count; taking the default");
    last = engine::ParseTicks(profile::MASTER_STRIKE_TIME.fallback);
  }
  // Widened: a stored moment far in the future (a clock set back) must not wrap around.
  const int64_t now = device().app().LocalTicks();
  // `last` is still empty if the fallback could not be read either, and the answer is then no. A
  // wait of exactly MASTER_STRIKE_WAIT_TICKS already counts as ready.
  return last && now - *last >= MASTER_STRIKE_WAIT_TICKS;
}

// Opens both panels that the player would otherwise reach by way of OnPlayWithFriendsClicked and
// OnJoinRoomClicked, with the code filled in. Nothing is joined yet: that takes
// OnJoinUserEnteredRoom, which reads the code back from the field.
void MenuManager::OpenGameRoom(std::string_view code) const {
  Show(privateGamePanel, true);
  Show(roomIdPanel, true);
  if (roomNameField) roomNameField->SetText(std::string(code));
}

void MenuManager::HandleBannerAd(bool show) {
  core::AdvertPlacement* adverts = Neighbour<core::AdvertPlacement>();
  if (!adverts) return;
  if (show) {
    adverts->showAd();
  } else {
    adverts->hideAd();
  }
}

// Allows the banner only on screens at least twice as tall as wide: 1080 x 2160 gives 0.5 and
// passes, 1080 x 1920 gives 0.5625 and does not. The main camera's aspect decides when there is
// one; the screen size is the fallback, and its height is checked first to avoid dividing by zero.
bool MenuManager::CanShowBannerAdInGame() const {
  if (engine::Camera* camera = engine::Camera::main(device())) return camera->aspect() <= 0.5f;
  const engine::Screen& screen = device().screen();
  return screen.height > 0 && static_cast<float>(screen.width) / static_cast<float>(screen.height) <= 0.5f;
}

// Both menu panels are hidden whichever was showing; showMenuItems picks the right one again from
// the profile.
void MenuManager::hideMenuItems() {
  for (const auto* item : {&gameTitle, &menuPanel, &menuPanelHelp, &rewardContainer, &settingsButton,
                           &leaderBoardButton, &helpButton, &shopIcon, &masterStrikeIcon, &masterStrikeLable,
                           &playerAvatar, &levelNumberView, &watchAdButton, &shareButton}) {
    Show(*item, false);
  }
}

void MenuManager::showMenuItems() {
  for (const auto* item :
       {&gameTitle, &rewardContainer, &playerAvatar, &levelNumberView, &watchAdButton, &settingsButton,
        &leaderBoardButton, &helpButton, &shopIcon, &masterStrikeIcon, &masterStrikeLable, &shareButton}) {
    Show(*item, true);
  }
  // The two panels exclude each other: the help version shows while the tutorial is pending, the
  // normal one afterwards. The flag is read on each call, so a tutorial finished in the meantime
  // takes effect here.
  const bool tutorialPending = profile::IsOn(device().prefs(), profile::SHOW_HELP);
  Show(menuPanelHelp, tutorialPending);
  Show(menuPanel, !tutorialPending);
}

// ---- Start-up and the per-frame checks ----

void MenuManager::Start() {
  // A label set on the component takes precedence over the application's own. If the chosen label
  // cannot be parsed, AppVersion keeps its preset value, and Update compares that with the market
  // version.
  const std::string label = versionLabel.empty() ? device().app().VersionLabel() : versionLabel;
  if (const auto version = ParseVersionLabel(label)) {
    AppVersion = *version;
  } else {
    device().log().warn("menu: the version label \"{}\" is not a decimal number; taking {}", label,
                        AppVersion);
  }

  ShowBalance();

  const engine::Prefs& prefs = device().prefs();
  ShowSwitch(audioToggle, profile::IsOn(prefs, profile::AUDIO));
  ShowSwitch(musicToggle, profile::IsOn(prefs, profile::MUSIC));
  ShowSwitch(vibrationToggle, profile::IsOn(prefs, profile::VIBRATE));
  ShowSwitch(messageToggle, profile::GetInt(prefs, profile::SHOW_CUSTOM_MESSAGE) != 0);

  if (IsMasterStrikeReady() && masterStrikerAnimator) {
    masterStrikerAnimator->enabled = true;
    engine::Transform& animated = masterStrikerAnimator->transform();
    // The child count is checked first because the animated object may have no mark beneath it.
    if (animated.childCount() > 0) animated.GetChild(0)->gameObject().SetActive(true);
  }

  // The preference is read when the delay has run out, not when the call is scheduled, so music
  // switched off during the wait does not start.
  Invoke(std::string(MUSIC_INVOKE), MUSIC_DELAY, [this] {
    if (profile::IsOn(device().prefs(), profile::MUSIC)) core::PlaySound(core::AudioManager::PLAY_BACKGROUND);
  });
}

void MenuManager::Update() {
  // Every frame on purpose: closing the update panel only brings it back on the next frame.
  if (AppVersion < MarketAndroidVersion && forceUpdatePanel && !forceUpdatePanel->activeSelf()) {
    forceUpdatePanel->SetActive(true);
    if (forceUpdateText) forceUpdateText->text = forceUpdateMessage;
  }
  if (device().input().GetKeyDown(engine::Key::kEscape)) {
    core::PlaySound(core::AudioManager::PLAY_CLICK);
    Show(quitPanel, true);
  }
}

// ---- The city selection and the launchers ----

void MenuManager::OnMultiplyerClicked() {
  // Only the mode is recorded at this point. The city and its stake follow in OnPlayGameClicked,
  // once the player has chosen on the bet panel.
  Fade();
  for (const auto* item : {&gameTitle, &menuPanel, &menuPanelHelp, &rewardContainer}) Show(*item, false);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (core::LevelManager* settings = core::LevelManager::getInstance()) {
    settings->gameMode = GameMode::MULTIPLAYER;
  }
  Show(betPanel, true);
  for (const auto* item :
       {&settingsButton, &leaderBoardButton, &helpButton, &shopIcon, &masterStrikeIcon, &masterStrikeLable,
        &playerAvatar, &levelNumberView, &watchAdButton, &shareButton}) {
    Show(*item, false);
  }
}

void MenuManager::GoBackToMenu() {
  Fade();
  for (const auto* item : {&gameTitle, &rewardContainer, &playerAvatar, &levelNumberView, &watchAdButton}) {
    Show(*item, true);
  }
  Show(betPanel, false);
  // Only the matching panel has to be shown, since OnMultiplyerClicked hid both.
  const bool tutorialPending = profile::IsOn(device().prefs(), profile::SHOW_HELP);
  Show(tutorialPending ? menuPanelHelp : menuPanel, true);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  for (const auto* item : {&settingsButton, &leaderBoardButton, &helpButton, &shopIcon, &masterStrikeIcon,
                           &masterStrikeLable, &shareButton}) {
    Show(*item, true);
  }
  HandleBannerAd(true);
}

void MenuManager::OnPlayGameClicked(City city) {
  core::LevelManager* settings = core::LevelManager::getInstance();
  const int32_t stake = GetBetFromCity(city);
  if (settings) {
    // City and stake are stored before the balance is checked, so they stay in the settings even
    // when the player is turned away below.
    settings->city = city;
    settings->gameBet = stake;
  }
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // The balance is read afresh from the profile, because the cached field may be older than the
  // last change.
  coins = profile::GetInt(device().prefs(), profile::COINS);
  // A balance equal to the stake is enough. With 1800 coins and a stake of 2500 the dialog asks
  // for 700 more. The stake is only compared here; no coins are taken.
  if (coins < stake) {
    // Widened: a stored balance is outside input and may be any 32-bit value.
    const int64_t missing = static_cast<int64_t>(stake) - coins;
    if (noCoinsDetail) noCoinsDetail->text = "You need " + std::to_string(missing) + " more coins.";
    Show(noCoinsPanel, true);
    return;
  }
  if (!settings) {
    device().log().warn("menu: no match settings to carry the choice; staying in the menu");
    return;
  }
  // The advert manager outlives the scene change, so the banner's state for the match is settled
  // before the menu is left.
  HandleBannerAd(CanShowBannerAdInGame());
  settings->gameMode = GameMode::MULTIPLAYER;
  LoadModeScene(SOCCER_SCENE);
}

void MenuManager::OnPlayWithFriendsClicked() {
  Fade();
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(privateGamePanel, true);
}

void MenuManager::ClosePrivateMatchPanel() {
  Fade();
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(privateGamePanel, false);
}

void MenuManager::OnCreateRoomClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  core::LevelManager* settings = core::LevelManager::getInstance();
  // The chosen mode reaches the next scene through these settings, so without them the launch is
  // refused instead of opening a match in an unknown mode.
  if (!settings) {
    device().log().warn("menu: no match settings to carry the choice; staying in the menu");
    return;
  }
  HandleBannerAd(CanShowBannerAdInGame());
  settings->gameMode = GameMode::CREATE_ROOM;
  LoadModeScene(SOCCER_SCENE);
}

void MenuManager::OnJoinRoomClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(roomIdPanel, true);
}

void MenuManager::closeEnterJoinPanel() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(roomIdPanel, false);
}

void MenuManager::OnJoinUserEnteredRoom() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  const std::string code = roomNameField ? roomNameField->text() : std::string();
  // With no code, or no field to read it from, the click is still heard but the panel stays open
  // and the stored room name is untouched.
  if (code.empty()) return;
  core::LevelManager* settings = core::LevelManager::getInstance();
  if (!settings) {
    device().log().warn("menu: no match settings to carry the choice; staying in the menu");
    return;
  }
  settings->roomName = code;
  HandleBannerAd(CanShowBannerAdInGame());
  settings->gameMode = GameMode::JOIN_ROOM;
  LoadModeScene(SOCCER_SCENE);
}

void MenuManager::OnOfflineClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  core::LevelManager* settings = core::LevelManager::getInstance();
  if (!settings) {
    device().log().warn("menu: no match settings to carry the choice; staying in the menu");
    return;
  }
  // The offline game follows a setting of its own here, not the screen-shape test that the online
  // launchers use.
  HandleBannerAd(showBannerOffline);
  settings->gameMode = GameMode::OFFLINE_MODE;
  LoadModeScene(CARROM_OFFLINE_SCENE);
}

// Needs no LevelManager, unlike the match launchers, because it passes no choice on to the scene.
void MenuManager::LaunchHelpMode() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  HandleBannerAd(CanShowBannerAdInGame());
  LoadModeScene(HELP_SCENE);
}

void MenuManager::HelpItemClicked() {
  LaunchHelpMode();
}

// Leaves the banner as it is, in contrast to the other launchers.
void MenuManager::LaunchMasterStrike() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  LoadModeScene(MASTER_STRIKE_SCENE);
}

// Asks the catalogue first, so a build without the scene leaves the player in the menu with a log
// line. The result is false both then and when the load itself reports failure.
bool MenuManager::LoadModeScene(std::string_view scene) {
  if (!device().catalog().HasScene(scene)) {
    device().log().warn("menu: the scene \"{}\" is not part of this build; staying in the menu", scene);
    return false;
  }
  return device().LoadScene(scene);
}

// ---- Alerts and the store ----

void MenuManager::closeNoCoinsAlert() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(noCoinsPanel, false);
}

void MenuManager::OpenStore() {
  // The store plays its own click.
  if (auto* store = Neighbour<StrikerStoreScreen>()) store->ShowStrore();
}

void MenuManager::CloseStore() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Fade();
  Show(storePanel, false);
}

void MenuManager::QuitGame() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  device().app().Quit();
}

void MenuManager::CancelQuit() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(quitPanel, false);
}

void MenuManager::UpdateApp() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // The package name completes the address, so STORE_PAGE_PREFIX has to end exactly where the name
  // begins.
  device().app().OpenURL(std::string(STORE_PAGE_PREFIX) + packagname);
}

// ---- Sharing and rating ----

void MenuManager::ShareApp() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (core::ShareManager* share = core::ShareManager::insatnce) {
    share->ShareAndroidText(core::share_texts::App(share->link));
  }
}

// Shares UpdateApp's action, since both lead to the store page; the click sound comes from there
// as well.
void MenuManager::RateUs() {
  UpdateApp();
}

void MenuManager::LikeUs() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  device().app().OpenURL(likeUsUrl);
}

void MenuManager::FollowUs() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  device().app().OpenURL(followUsUrl);
}

void MenuManager::RateUsClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // Records that the question has been answered before the player is sent to the store page.
  // RateUsLaterClicked leaves this flag alone, so postponing does not count as an answer.
  profile::SetInt(device().prefs(), profile::CAN_SHOW_RATE_US, 0);
  UpdateApp();
  Show(rateUsPanel, false);
}

void MenuManager::RateUsLaterClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(rateUsPanel, false);
}

// ---- Leaderboard and social ----

void MenuManager::ShowLeaderBoard() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // Loading is requested before the panel appears. The banner is taken away while the board is
  // open, and HideLeaderBoard asks for it again.
  if (auto* board = Neighbour<LeaderboardScreen>()) board->LoadData();
  HandleBannerAd(false);
  Show(leaderBoardPanel, true);
}

void MenuManager::HideLeaderBoard() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(leaderBoardPanel, false);
  HandleBannerAd(true);
}

// The tabs make no click of their own: the leaderboard plays what it needs.
void MenuManager::OnClickAllTimeLeaderBoard() {
  if (auto* board = Neighbour<LeaderboardScreen>()) board->GetAllTimeLeaderBoard();
}

void MenuManager::OnClickTodaysLeaderBoard() {
  if (auto* board = Neighbour<LeaderboardScreen>()) board->GetTodaysLeaderBoard();
}

void MenuManager::OnClickWeeksLeaderBoard() {
  if (auto* board = Neighbour<LeaderboardScreen>()) board->GetWeeklyLeaderBoard();
}

void MenuManager::ClearLeadeboard() {
  if (auto* board = Neighbour<LeaderboardScreen>()) board->Clear();
}

void MenuManager::InviteFacebookFriends() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (auto* social = Neighbour<SocialSharing>()) social->Challenge();
}

void MenuManager::ShareFacebook() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (auto* social = Neighbour<SocialSharing>()) social->ShareFacebook();
}

// ---- Rewards, invitations and the level-up dialog ----

void MenuManager::showCoinRewardPanel(int32_t rewardCoins, int32_t /*xp: accepted, not shown*/) {
  Show(adRewardedPanel, true);
  // The offer and its outcome are separate panels, so the offer is closed here just as in the two
  // failure dialogs.
  Show(watchAdPanel, false);
  if (rewardMessage) rewardMessage->text = "You have received " + std::to_string(rewardCoins) + " coins.";
  // The caller has already credited the coins; the dialog only reports them.
  ShowBalance();
  core::PlaySound(core::AudioManager::PLAY_COIN_COLLECT);
}

void MenuManager::showRewardedReTryPanel() const {
  Show(watchAdPanel, false);
  Show(adRewardedRetryPanel, true);
}

void MenuManager::showRewardedNotAvailable() const {
  Show(watchAdPanel, false);
  Show(adRewardedNotAvailablePanel, true);
}

void MenuManager::watchAdClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(watchAdPanel, true);
  // The amount comes from the advert manager, which also holds the reward setting, so the offer
  // does not carry a number of its own. Without a manager the label keeps its present text.
  if (auto* adverts = Neighbour<core::AdvertPlacement>(); adverts && watchAddMessage) {
    watchAddMessage->text = "Watch a video to get " + std::to_string(adverts->watchAdCoins()) + " coins.";
  }
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::getInstance();
      progression && watchApXp) {
    watchApXp->text = std::to_string(progression->REWARDED_AD_XP) + " XP";
  }
}

void MenuManager::WatchVideoClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // The returned success flag is not used, and the offer stays open: it is closed by one of the
  // outcome dialogs or by watchAdCloseClicked.
  if (auto* adverts = Neighbour<core::AdvertPlacement>()) adverts->showRewardedVideo();
}

void MenuManager::watchAdCloseClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(watchAdPanel, false);
}

void MenuManager::rewardedDialogOkClicked() const {
  Show(adRewardedPanel, false);
}

void MenuManager::rewardedDialogRetryClicked() {
  Show(adRewardedRetryPanel, false);
  if (auto* adverts = Neighbour<core::AdvertPlacement>()) adverts->RetryRewardedVideo();
}

void MenuManager::CloseRewardNotAvailable() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(adRewardedNotAvailablePanel, false);
}

void MenuManager::FacebooInviteClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(invitePanel, true);
  const auto* network = device().GetSubsystem<engine::social::SocialNetwork>();
  // The login hint also appears when the device has no social network at all, because that case
  // cannot count as logged in.
  Show(inviteLoginHint, !network || !network->IsLoggedIn());
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::getInstance()) {
    if (facebookXp) facebookXp->text = std::to_string(progression->FACEBOOK_SHARE_XP) + " XP";
    if (inviteXp) inviteXp->text = std::to_string(progression->INVITE_FRIEND_XP) + " XP";
  }
}

void MenuManager::FacebookInviteCloseClicked() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(invitePanel, false);
}

void MenuManager::CanShowLevelUp() {
  engine::Prefs& prefs = device().prefs();
  // The stored flag works as a one-time request: it is cleared before the dialog opens, so another
  // call shows nothing until a new level sets it again.
  if (!profile::IsOn(prefs, profile::LEVEL_UP)) return;
  profile::SetInt(prefs, profile::LEVEL_UP, 0);
  core::PlaySound(core::AudioManager::PLAY_WIN);
  Show(levelUpPanel, true);
  if (levelNumber) levelNumber->text = std::to_string(profile::GetInt(prefs, profile::LEVEL));
}

void MenuManager::CollectLevelUpCoins() {
  Show(levelUpPanel, false);
  engine::Prefs& prefs = device().prefs();
  // Cleared once more so that a flag set while the dialog was open does not reopen it after the
  // coins are collected.
  profile::SetInt(prefs, profile::LEVEL_UP, 0);
  core::PlaySound(core::AudioManager::PLAY_COIN_COLLECT);
  // The level-up coins are credited here, on collecting, and not when the dialog opens.
  // ShowBalance has to come afterwards, since it reads the stored balance again.
  core::ChangeBalance(prefs, profile::COINS, LEVEL_UP_COINS);
  ShowBalance();
}

// ---- Settings ----

void MenuManager::ShowSettings() {
  Fade();
  HandleBannerAd(false);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  hideMenuItems();
  Show(settingsPanel, true);
  Show(playerPanel, false);
  const engine::Prefs& prefs = device().prefs();
  // Until the player has used the message switch once, the icon shows the component's default,
  // showCustomMessages, in place of the stored preference.
  if (profile::GetInt(prefs, profile::ENABLED_CUSTOM_MESSAGE) == 0)
    ShowSwitch(messageToggle, showCustomMessages);
}

void MenuManager::CloseSettings() {
  Fade();
  Show(playerPanel, true);
  // Restores what ShowSettings hid and chooses between the normal and the help panel anew.
  showMenuItems();
  HandleBannerAd(true);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(settingsPanel, false);
}

void MenuManager::ToggleAudio() {
  engine::Prefs& prefs = device().prefs();
  // The new state is derived from the stored preference and not from the icon, so the profile
  // stays the one source for both.
  const bool on = !profile::IsOn(prefs, profile::AUDIO);
  profile::SetInt(prefs, profile::AUDIO, on ? 1 : 0);
  ShowSwitch(audioToggle, on);
  // Turning sound on confirms itself with the click; turning it off stays silent.
  if (on) core::PlaySound(core::AudioManager::PLAY_CLICK);
}

void MenuManager::ToggleMusic() {
  engine::Prefs& prefs = device().prefs();
  const bool on = !profile::IsOn(prefs, profile::MUSIC);
  profile::SetInt(prefs, profile::MUSIC, on ? 1 : 0);
  ShowSwitch(musicToggle, on);
  core::AudioManager* audio = core::AudioManager::getInstance();
  // Without an audio manager the preference and the icon have already changed; only the immediate
  // start or stop of the music is left out.
  if (!audio) return;
  if (on) {
    audio->PlaySound(core::AudioManager::PLAY_BACKGROUND);
  } else {
    audio->StopSound(core::AudioManager::PLAY_BACKGROUND);
  }
}

void MenuManager::ToggleVibration() {
  engine::Prefs& prefs = device().prefs();
  const bool on = !profile::IsOn(prefs, profile::VIBRATE);
  profile::SetInt(prefs, profile::VIBRATE, on ? 1 : 0);
  ShowSwitch(vibrationToggle, on);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
}

void MenuManager::ToggleCustomMessage() {
  engine::Prefs& prefs = device().prefs();
  // Marks the choice as the player's own, after which ShowSettings no longer replaces the icon
  // with the default.
  profile::SetInt(prefs, profile::ENABLED_CUSTOM_MESSAGE, 1);
  const bool on = !profile::IsOn(prefs, profile::SHOW_CUSTOM_MESSAGE);
  profile::SetInt(prefs, profile::SHOW_CUSTOM_MESSAGE, on ? 1 : 0);
  ShowSwitch(messageToggle, on);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
}

// ---- Helpers ----

void MenuManager::Fade() const {
  if (anim) anim->SetTrigger(FADE_TRIGGER);
}

void MenuManager::ShowSwitch(const engine::Ref<engine::Image>& icon, bool on) const {
  // All four switches draw from the same pair of sprites, despite the audio names.
  if (icon) icon->sprite = on ? enabledAudio : diabledAudio;
}

void MenuManager::ShowBalance() {
  // Refreshes the cached field together with the label, so code that changes the stored coins
  // should call this afterwards or the menu keeps showing the old amount.
  coins = profile::GetInt(device().prefs(), profile::COINS);
  if (coinsText) coinsText->text = getRepresentationcoins(coins);
}

}  // namespace menu
