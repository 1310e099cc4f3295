/*
 * Turns the stored profile and the social network's answers into what the menu shows. Start draws
 * from the profile store at once, while Awake readies the network and leads to OnInitialized,
 * which reuses the run's cloud record or asks for it. A login from the panel comes back through
 * OnLoginAnswered and then OnLoginDownloaded. These paths meet in loadProfileName,
 * loadProfilePhoto and showHomeScreen, which read the store again instead of taking values, so the
 * store has to be written before they are called. Callbacks capture an engine::Ref and test it,
 * because the component may be gone when an answer arrives.
 */
#include "social/facebook_login.h"

#include <algorithm>

#include "core/audio_manager.h"
#include "core/balance.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/menu_controller.h"
#include "core/profile_cloud.h"
#include "core/profile_keys.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/web.h"
#include "social/aws_lambda.h"
#include "social/profile_cloud_sync.h"
#include "social/social_login.h"

namespace social {

namespace {

namespace profile = core::profile;
using engine::social::SocialNetwork;

// Skips a reference that resolves to null, so callers can pass scene references without testing
// them first.
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* live = object.get()) live->SetActive(shown);
}

}  // namespace

// ---- Start ----

void FacebookLogin::Awake() {
  SocialNetwork& network = SocialNetwork::Ensure(device());
  // A network that is already initialised gets no second Init; the steps that depend on it then
  // run inside Awake itself.
  if (network.IsInitialized()) {
    OnInitialized();
    return;
  }
  network.Init(profile::GetString(device().prefs(), profile::CLOUD_SERVER),
               [self = engine::Ref<FacebookLogin>(this)] {
                 if (FacebookLogin* login = self.get()) login->OnInitialized();
               });
}

void FacebookLogin::Start() {
  engine::Prefs& prefs = device().prefs();
  selectedAvatarIndex = profile::GetInt(prefs, profile::AVATAR);
  // FACEBOOK_PROFILE_AVATAR is -1, so a player who uses the network photo is passed over here;
  // loadProfilePhoto selects button 0 and sets the picture once the photo is available.
  if (selectedAvatarIndex >= 0) {
    Choose(AvatarButton(selectedAvatarIndex));
    ShowAvatar(selectedAvatarIndex);
  }
  const std::string name = profile::GetString(prefs, profile::NAME);
  if (name.empty()) {
    // A first launch: a new player never gets the reward for those who played before it existed.
    ShowLogin(true);
    profile::SetInt(prefs, profile::EXISTING_PLAYER, 0);
    return;
  }
  Fade();
  ShowLogin(false);
  OpenMenu();
  SetShown(profilePanel, true);
  SetShown(rewardCotainer, true);
  ShowName(name);
  // The flag is cleared in the same pass that shows the panel, so a later Start does not offer the
  // reward again. The coins themselves are credited only when CollectRewardCoins runs.
  if (profile::GetInt(prefs, profile::EXISTING_PLAYER) == 1) {
    Play(core::AudioManager::GAME_OVER);
    profile::SetInt(prefs, profile::EXISTING_PLAYER, 0);
    if (engine::Text* amount = rewardCoinsText.get()) amount->text = std::to_string(rewardCoins);
    SetShown(rewardPanel, true);
  }
  setPlayerCoins();
}

// Reached directly from Awake or from the Init callback. For a player who is not logged in, only
// the social button is set.
void FacebookLogin::OnInitialized() {
  if (LoggedIn()) {
    checkRequestIDPresent();
    const auto* cloud = device().GetSubsystem<core::ProfileCloud>();
    if (cloud && cloud->IsReady()) {
      // The menu was entered again in this run: the record and the photo are already here.
      Log("Not downloading user data. Using cached data");
      loadProfilePhoto();
    } else {
      const SocialNetwork& network = SocialNetwork::Ensure(device());
      // CurrentAccessToken() is dereferenced without a test of its own, which relies on the
      // LoggedIn() check above; keep this line inside that branch.
      AWSLambda::AddFacebookToken(network.CurrentAccessToken()->tokenString);
      // This is the link and download a login made before the menu existed waits for: it is done now.
      if (auto* sync = device().GetSubsystem<ProfileCloudSync>()) sync->LinkWhenReady({});
      if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance) {
        progression->GetUserScore([self = engine::Ref<FacebookLogin>(this)](bool ok) {
          FacebookLogin* login = self.get();
          if (!login) return;
          if (ok) {
            login->loadProfilePhoto();
            login->showHomeScreen();
          } else {
            // Set before the graph requests go out, because the callback in loadProfileName reads
            // it to decide whether to open the menu itself.
            login->getDataFromServerFailed = true;
            login->getUserFacebookData();
          }
        });
      }
    }
  }
  SetSocialButton();
}

// ---- Guest ----

void FacebookLogin::PlayAsGuest() {
  Play(core::AudioManager::PLAY_CLICK);
  engine::Prefs& prefs = device().prefs();
  const std::string name = NewGuestName();
  // Storing a name that is not empty is what makes the next Start open the menu instead of the
  // login panel.
  profile::SetString(prefs, profile::NAME, name);
  profile::SetInt(prefs, profile::AVATAR, 0);
  // The upper bound is exclusive, as in NewGuestName, so this stores 0 or 1.
  profile::SetInt(prefs, profile::STRIKER, device().random().Range(0, 2));
  ShowName(name);
  selectedAvatarIndex = 0;
  Choose(AvatarButton(0));
  ShowAvatar(0);
  ShowLogin(false);
  OpenMenu();
  SetShown(profilePanel, true);
  SetShown(rewardCotainer, true);
  setPlayerCoins();
}

// ---- Social login ----

void FacebookLogin::Login() {
  SetShown(leaderBoardPanel, false);
  Play(core::AudioManager::PLAY_CLICK);
  // Clears what an earlier failed attempt left, so a cancelled login does not come back to an old
  // error text.
  if (engine::Text* message = loginMessage.get()) message->text.clear();
  const engine::Ref<FacebookLogin> self(this);
  // Two answers arrive separately: the first tells how the login itself went, the second how the
  // cloud download that follows it ended.
  LogInWithDialog(
      device(),
      [self](const SocialLoginOutcome& outcome) {
        if (FacebookLogin* login = self.get()) login->OnLoginAnswered(outcome);
      },
      [self](const SocialLoginOutcome& outcome) {
        if (FacebookLogin* login = self.get()) login->OnLoginDownloaded(outcome);
      });
}

void FacebookLogin::OnLoginAnswered(const SocialLoginOutcome& outcome) {
  // The error is tested before the cancellation, so an outcome that carries both shows the error
  // text.
  if (!outcome.error.empty()) {
    Log("Login Error: " + outcome.error);
    if (engine::Text* message = loginMessage.get()) message->text = "Login failed: " + outcome.error;
    ShowLogin(true);
    return;
  }
  Log("Facebook Login Success");
  if (outcome.cancelled) {
    ShowLogin(true);
    return;
  }
  // The link to the cloud identity is made by the login itself (social/social_login.h).
  ShowLogin(false);
  engine::Prefs& prefs = device().prefs();
  // The empty name is what lets loadProfileName send its request below, since that method returns
  // early when a name is stored. Calling it before this line would keep the previous player's
  // name.
  profile::SetString(prefs, profile::NAME, "");
  profile::SetInt(prefs, profile::AVATAR, FACEBOOK_PROFILE_AVATAR);
  if (core::LevelManager* settings = core::LevelManager::instance) {
    // Both pictures belong to the previous player. A playerFacebookAvatar left in place would make
    // loadProfilePhoto show that cached photo instead of asking for the new one.
    settings->playerAvatar = {};
    settings->playerFacebookAvatar = {};
  }
  loadProfileName();
  // With a manager, the photo waits for the download, and showHomeScreen hides the loader again.
  // Without one, OnLoginDownloaded returns at once, so the photo has to be requested here.
  if (core::LeaderBoardManager::instance) {
    // The login's cloud download is on its way; OnLoginDownloaded follows it.
    SetShown(loader, true);
  } else {
    // The first name is already asked for above.
    loadProfilePhoto();
  }
  checkRequestIDPresent();
  SetSocialButton();
}

void FacebookLogin::OnLoginDownloaded(const SocialLoginOutcome& outcome) {
  // Without the manager, OnLoginAnswered has already asked for the photo and has not shown the
  // loader, so nothing is left to do here.
  if (!outcome.ok() || !core::LeaderBoardManager::instance) return;
  if (outcome.profileDownloaded) {
    loadProfilePhoto();
    showHomeScreen();
  } else {
    getDataFromServerFailed = true;
    getUserFacebookData();
  }
}

void FacebookLogin::getUserFacebookData() {
  loadProfileName();
  loadProfilePhoto();
}

void FacebookLogin::loadProfileName() {
  // A stored name wins over the network's. A caller that wants a fresh one has to empty the key
  // first, as OnLoginAnswered does.
  if (!profile::GetString(device().prefs(), profile::NAME).empty()) return;
  SocialNetwork::Ensure(device()).API(
      FIRST_NAME_PATH, engine::social::HttpMethod::Get,
      [self = engine::Ref<FacebookLogin>(this)](const engine::social::GraphResult& result) {
        FacebookLogin* login = self.get();
        // A failed or overtaken answer says nothing about the name: a late one must not wipe the name a
        // logout or the cloud record stored meanwhile.
        if (!login || !result.ok()) return;
        std::string name;
        const auto& answer = result.resultDictionary;
        // If the field is missing or is not a string, `name` stays empty: the empty name is
        // stored, the label keeps its text, and a later loadProfileName can ask again.
        if (answer.is_object() && answer.contains("first_name") && answer["first_name"].is_string()) {
          name = answer["first_name"].get<std::string>();
        }
        engine::Prefs& prefs = login->device().prefs();
        profile::SetString(prefs, profile::NAME, name);
        // The name shown follows the name stored, whichever of the name and the download came last.
        if (!name.empty()) login->ShowName(name);
        if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance) {
          progression->UpdatePlayerDetail(name, profile::GetInt(prefs, profile::AVATAR_FOR_PICTURE));
        }
        // The name's arrival opens the menu only for a login begun in the settings or after a
        // failed download; otherwise it leaves the panels as they are.
        if (login->isLoginFromSettings || login->getDataFromServerFailed) login->showHomeScreen();
      });
}

// Uses the run's cached photo if there is one. Otherwise two requests follow each other: the graph
// call answers with JSON that holds the picture's address, because PHOTO_PATH asks for
// redirect=false, and the web client then downloads the image from it.
void FacebookLogin::loadProfilePhoto() {
  core::LevelManager* settings = core::LevelManager::instance;
  if (!LoggedIn() || !settings) return;
  if (settings->playerFacebookAvatar) {
    Log("Cached Facebook Profile");
    // Button 0 gets the photo in either case, but the player's own picture changes only when the
    // stored choice is the photo.
    if (profile::GetInt(device().prefs(), profile::AVATAR_FOR_PICTURE) == FACEBOOK_PROFILE_AVATAR) {
      ShowPlayerPicture(settings->playerFacebookAvatar);
      selectedAvatarIndex = FACEBOOK_PROFILE_AVATAR;
      // The photo's index, -1, has no button of its own; entry 0 stands in for it.
      Choose(AvatarButton(0));
    }
    if (engine::Image* first = AvatarPicture(0)) first->sprite = settings->playerFacebookAvatar;
    return;
  }
  // Captured before the request goes out. Asking for the id only when the answer comes would give
  // whoever is logged in by then, and the comparison in the download callback would have nothing
  // to detect.
  const std::string userId = SocialNetwork::Ensure(device()).UserId();
  SocialNetwork::Ensure(device()).API(
      PHOTO_PATH, engine::social::HttpMethod::Get,
      [self = engine::Ref<FacebookLogin>(this), userId](const engine::social::GraphResult& result) {
        FacebookLogin* login = self.get();
        if (!login) return;
        const auto& answer = result.resultDictionary;
        // The expected shape is {"data": {"url": "..."}}. The tests run from the outside in and
        // stop at the first failure, so no key is read from a value that is not an object or lacks
        // it.
        const bool hasUrl = answer.is_object() && answer.contains("data") && answer["data"].is_object() &&
                            answer["data"].contains("url") && answer["data"]["url"].is_string();
        if (!result.ok() || !hasUrl) {
          login->Log("ProfiilePicCallBack Error");
          return;
        }
        engine::web::WebClient::Ensure(login->device())
            .DownloadTexture(answer["data"]["url"].get<std::string>(),
                             [self, userId](std::shared_ptr<engine::Texture> texture) {
                               FacebookLogin* owner = self.get();
                               if (!owner || !texture) return;
                               // A logout or another login came first: this photo is no longer the player's.
                               if (SocialNetwork::Ensure(owner->device()).UserId() != userId) return;
                               const engine::Sprite photo = engine::DiscSprite(*texture);
                               const int32_t avatar =
                                   profile::GetInt(owner->device().prefs(), profile::AVATAR_FOR_PICTURE);
                               if (avatar == FACEBOOK_PROFILE_AVATAR) {
                                 owner->ShowPlayerPicture(photo);
                                 owner->selectedAvatarIndex = FACEBOOK_PROFILE_AVATAR;
                                 owner->Choose(owner->AvatarButton(0));
                               } else {
                                 // Another avatar is the stored choice: its button is highlighted
                                 // again and the player's picture stays, while button 0 still
                                 // receives the photo below.
                                 owner->Choose(owner->AvatarButton(avatar));
                               }
                               if (engine::Image* first = owner->AvatarPicture(0)) first->sprite = photo;
                               // From here on loadProfilePhoto takes its cached branch and makes
                               // no request, until the field is emptied, as OnLoginAnswered does.
                               if (core::LevelManager* run = core::LevelManager::instance)
                                 run->playerFacebookAvatar = photo;
                             });
      });
}

void FacebookLogin::showHomeScreen() {
  engine::Prefs& prefs = device().prefs();
  const std::string name = profile::GetString(prefs, profile::NAME);
  // The made-up guest name is only shown, not stored, so the key stays empty and loadProfileName
  // can still fetch the real name.
  ShowName(name.empty() ? NewGuestName() : name);
  setPlayerCoins();
  const int32_t avatar = profile::GetInt(prefs, profile::AVATAR_FOR_PICTURE);
  // The photo case is left to loadProfilePhoto. Passing -1 on would give Choose a null button and
  // remove the highlight from the whole row.
  if (avatar != FACEBOOK_PROFILE_AVATAR) {
    selectedAvatarIndex = avatar;
    Choose(AvatarButton(avatar));
    ShowAvatar(avatar);
  }
  SetShown(settingsPanel, false);
  ShowLogin(false);
  OpenMenu();
  SetShown(profilePanel, true);
  SetShown(rewardCotainer, true);
  SetShown(loader, false);
  // Calling an empty std::function throws, so the scene's helper is tested before it is called.
  if (masterStrikeReady && masterStrikeReady()) {
    if (engine::Animator* pulse = masterStrikerAnimator.get()) {
      pulse->enabled = true;
      engine::Transform& animated = pulse->transform();
      if (animated.childCount() > 0) animated.GetChild(0)->gameObject().SetActive(true);
    }
  }
}

// ---- The profile editor ----

void FacebookLogin::showEditProfilePanel() {
  Play(core::AudioManager::PLAY_CLICK);
  Fade();
  SetShown(editProfilePanel, true);
}

void FacebookLogin::closeEditProfilePanel() {
  Play(core::AudioManager::PLAY_CLICK);
  SetShown(editProfilePanel, false);
}

void FacebookLogin::OnAvatarClicked(engine::GameObject& avatarButton) {
  Play(core::AudioManager::PLAY_CLICK);
  Choose(&avatarButton);
  int32_t index = 0;
  // A button's position in `avatars` is its avatar number. A button that is not in the list counts
  // as 0.
  for (std::size_t i = 0; i < avatars.size(); ++i) {
    if (avatars[i].get() == &avatarButton) index = static_cast<int32_t>(i);
  }
  // For a logged-in player button 0 stands for the photo, so the first button gives -1 then and 0
  // for a guest; the third gives 2 for both.
  if (index == 0 && LoggedIn()) index = FACEBOOK_PROFILE_AVATAR;
  // Only remembered here; savePlayerName writes it to the store.
  selectedAvatarIndex = index;
}

void FacebookLogin::savePlayerName() {
  Play(core::AudioManager::PLAY_CLICK);
  const engine::InputField* field = playerNameInput.get();
  const std::string name = field ? field->text() : std::string();
  // A missing or empty field saves nothing, not even a newly picked avatar, and leaves the editor
  // open.
  if (name.empty()) return;
  engine::Prefs& prefs = device().prefs();
  profile::SetString(prefs, profile::NAME, name);
  ShowName(name);
  SetShown(editProfilePanel, false);
  profile::SetInt(prefs, profile::AVATAR, selectedAvatarIndex);
  // The reverse of the mapping in OnAvatarClicked: -1 becomes button 0 for display, while the
  // store and the manager receive -1 itself.
  const int32_t button = selectedAvatarIndex == FACEBOOK_PROFILE_AVATAR ? 0 : selectedAvatarIndex;
  Choose(AvatarButton(button));
  ShowAvatar(button);
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance) {
    progression->UpdatePlayerDetail(name, selectedAvatarIndex);
  }
}

// ---- Settings ----

void FacebookLogin::FacebookButtonClick() {
  if (!SocialNetwork::Ensure(device()).IsInitialized()) return;
  if (!LoggedIn()) {
    // Has to be set before the login starts, because the name callback reads it to decide whether
    // to leave the settings for the home screen.
    isLoginFromSettings = true;
    Login();
    return;
  }
  LogOut(device());
  engine::Prefs& prefs = device().prefs();
  const std::string name = NewGuestName();
  profile::SetString(prefs, profile::NAME, name);
  profile::SetInt(prefs, profile::AVATAR, 0);
  profile::SetInt(prefs, profile::GEMS, 0);
  ShowName(name);
  selectedAvatarIndex = 0;
  Choose(AvatarButton(0));
  // Button 0 may still hold the photo that loadProfilePhoto put there. The next line then replaces
  // the player's picture on the panel and in core::LevelManager as well.
  if (engine::Image* first = AvatarPicture(0)) first->sprite = defaultAvatar;
  ShowPlayerPicture(defaultAvatar);
  // The gems just taken must not still show.
  setPlayerCoins();
  SetSocialButton();
  Play(core::AudioManager::PLAY_CLICK);
}

void FacebookLogin::CollectRewardCoins() {
  Play(core::AudioManager::PLAY_COIN_COLLECT);
  // The credit comes before setPlayerCoins, which reads the balance back from the store. The
  // returned balance fills the separate coinsText label.
  const int32_t coins = core::ChangeBalance(device().prefs(), profile::COINS, rewardCoins);
  if (engine::Text* label = coinsText.get()) label->text = Coins(coins);
  SetShown(rewardPanel, false);
  setPlayerCoins();
}

// Reads the store each time, so call it after a balance has been written. Only the coins go
// through the compact format; gems and freezes are shown as plain decimals.
void FacebookLogin::setPlayerCoins() {
  const engine::Prefs& prefs = device().prefs();
  if (engine::Text* coins = playerCoins.get()) coins->text = Coins(profile::GetInt(prefs, profile::COINS));
  if (engine::Text* gems = playerGems.get())
    gems->text = std::to_string(profile::GetInt(prefs, profile::GEMS));
  if (engine::Text* freeze = playerPowerUps.get())
    freeze->text = std::to_string(profile::GetInt(prefs, profile::FREEZE));
}

// ---- Invitations, shares and incoming requests ----

void FacebookLogin::Challenge() {
  // INVITE_DATA travels with the request; on the receiving side OnRequestRead uses it to tell an
  // invitation from a room code.
  engine::social::AppRequestContent request{std::string(INVITE_MESSAGE), INVITE_MAX_RECIPIENTS,
                                            std::string(INVITE_DATA), std::string(INVITE_TITLE)};
  SocialNetwork::Ensure(device()).AppRequest(
      std::move(request),
      [self = engine::Ref<FacebookLogin>(this)](const engine::social::AppRequestResult& result) {
        if (FacebookLogin* login = self.get()) login->OnInviteAnswered(result);
      });
}

void FacebookLogin::OnInviteAnswered(const engine::social::AppRequestResult& result) {
  if (result.cancelled) return Log("Request Cancelled");
  if (!result.error.empty()) return Log("Request Error:" + result.error);
  const auto& answer = result.resultDictionary;
  int32_t invited = 0;
  if (answer.is_object() && answer.contains("to") && answer["to"].is_string()) {
    const std::string& to = answer["to"].get_ref<const std::string&>();
    std::size_t start = 0;
    // Counts the non-empty pieces between commas: "a,,b" gives 2, because the empty piece at index
    // 2 has no length, and an empty string gives 0.
    while (start <= to.size()) {
      // After the last comma find returns npos. Limiting it to the string's size lets the last id
      // be counted and ends the loop; npos + 1 would wrap to 0 and start again.
      const std::size_t comma = std::min(to.find(',', start), to.size());
      if (comma > start) ++invited;
      start = comma + 1;
    }
  }
  Log("Request success:" + result.rawResult);
  Log(std::to_string(invited) + " coins");
  // An answer without invited friends pays nothing, not even the XP.
  if (invited == 0) return;
  const int32_t xp =
      core::LeaderBoardManager::instance ? core::LeaderBoardManager::instance->INVITE_FRIEND_XP : 0;
  // Coins grow with the number of friends, XP does not: two friends pay 2 * 2000 = 4000 coins and
  // the invitation XP once.
  PayReward(invited * INVITE_COINS, xp);
}

void FacebookLogin::ShareFacebook() {
  engine::social::ShareLinkContent post{std::string(SHARE_URL), std::string(SHARE_TITLE),
                                        std::string(SHARE_DESCRIPTION), std::string(SHARE_PICTURE)};
  SocialNetwork::Ensure(device()).ShareLink(
      std::move(post),
      [self = engine::Ref<FacebookLogin>(this)](const engine::social::ShareLinkResult& result) {
        if (FacebookLogin* login = self.get()) login->OnShareAnswered(result);
      });
}

void FacebookLogin::OnShareAnswered(const engine::social::ShareLinkResult& result) {
  Log("Request success:" + (result.error.empty() ? result.rawResult : result.error));
  const auto& answer = result.resultDictionary;
  // Only a JSON true counts. A missing field or the string "true" compares as not posted, and no
  // reward is paid.
  const bool posted = answer.is_object() && answer.contains("posted") && answer["posted"] == true;
  if (!result.ok() || !posted) return;
  const int32_t xp =
      core::LeaderBoardManager::instance ? core::LeaderBoardManager::instance->FACEBOOK_SHARE_XP : 0;
  PayReward(SHARE_COINS, xp);
}

void FacebookLogin::PayReward(int32_t coins, int32_t xp) {
  // Looked up before anything is credited, so that without a menu to show the reward neither the
  // coins nor the XP change.
  auto* menu = device().FindObjectOfType<core::MenuController>();
  if (!menu) return;
  const int32_t balance = core::ChangeBalance(device().prefs(), profile::COINS, coins);
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance) {
    progression->UpdatePlayerPoints(xp);
  }
  // Sends the balance after the credit, not the coins just paid, so it has to follow
  // ChangeBalance. It is called on the class and therefore runs without a manager instance too.
  core::LeaderBoardManager::synchPlayerCoins(balance);
  menu->showCoinRewardPanel(coins, xp);
  setPlayerCoins();
}

void FacebookLogin::checkRequestIDPresent() {
  SocialNetwork& network = SocialNetwork::Ensure(device());
  const std::optional<engine::social::AppLink>& link = network.GetAppLink();
  if (!link) return Log("GetAppLink:");
  const std::string& query = link->query;
  const std::size_t mention = query.find("request_ids");
  Log("GetAppLink index:" +
      std::to_string(mention == std::string::npos ? -1 : static_cast<long long>(mention)));
  Log("GetAppLink:" + link->url);
  constexpr std::string_view kIds = "request_ids=";
  const std::size_t ids = query.find(kIds);
  const std::size_t ref = query.find("&ref=");
  // Only a request's own link names both, the ids first.
  if (ids == std::string::npos || ref == std::string::npos || ref <= ids + kIds.size()) return;
  // The request's path needs the player's id. OnLoginAnswered calls this method again after a
  // login, when the id is known.
  if (!network.IsLoggedIn()) return;
  // For "request_ids=123&ref=n", ids is 0, the key is 12 long and ref is 15, so 3 characters from
  // index 12 give "123". The test above rejects an empty id and keeps this unsigned subtraction
  // from wrapping.
  const std::string requestIds = query.substr(ids + kIds.size(), ref - ids - kIds.size());
  network.API("/" + requestIds + "_" + network.UserId(), engine::social::HttpMethod::Get,
              [self = engine::Ref<FacebookLogin>(this)](const engine::social::GraphResult& result) {
                if (FacebookLogin* login = self.get()) login->OnRequestRead(result);
              });
}

void FacebookLogin::OnRequestRead(const engine::social::GraphResult& result) {
  if (!result.ok()) return Log("Eror in request" + result.error);
  Log("Req Result:\n" + result.rawResult);
  const auto& answer = result.resultDictionary;
  if (!answer.is_object()) return;
  if (answer.contains("data") && answer["data"].is_string()) {
    const std::string& data = answer["data"].get_ref<const std::string&>();
    // Data that contains INVITE_DATA anywhere is an invitation and opens nothing; any other string
    // goes to the menu as a room code. The deletion below applies to both kinds.
    if (data.find(INVITE_DATA) == std::string::npos) {
      if (auto* menu = device().FindObjectOfType<core::MenuController>()) menu->OpenGameRoom(data);
    }
  }
  if (answer.contains("id") && answer["id"].is_string()) {
    // Deleted at once, unanswered: the request acts once, on whichever device reads it first.
    SocialNetwork::Ensure(device()).API("/" + answer["id"].get<std::string>(),
                                        engine::social::HttpMethod::Delete, nullptr);
  }
}

// ---- Helpers ----

bool FacebookLogin::LoggedIn() const {
  // A network subsystem that does not exist counts as logged out.
  const auto* network = device().GetSubsystem<SocialNetwork>();
  return network && network->IsLoggedIn();
}

void FacebookLogin::OpenMenu() {
  // The help panel and the menu exclude each other, so both are set on every call.
  const bool help = profile::IsOn(device().prefs(), profile::SHOW_HELP);
  SetShown(helpmenuPanel, help);
  SetShown(menuPanel, !help);
}

void FacebookLogin::ShowLogin(bool shown) {
  SetShown(loginPanel, shown);
}

void FacebookLogin::ShowName(const std::string& name) {
  if (engine::Text* label = playerName.get()) label->text = name;
  // Filling the field from code must not count as the player's typing, hence the variant that
  // raises no change event.
  if (engine::InputField* field = playerNameInput.get()) field->SetTextWithoutNotify(name);
}

std::string FacebookLogin::NewGuestName() {
  // The upper bound is exclusive, so the + 1 makes 9999 reachable: names run from Guest1000 to
  // Guest9999. The number is random, so two players can get the same name.
  return std::string(GUEST_PREFIX) + std::to_string(device().random().Range(GUEST_MIN, GUEST_MAX + 1));
}

void FacebookLogin::Log(const std::string& line) {
  // The line is passed as an argument and not as the format, so braces in a network answer are
  // printed as they are.
  device().log().info("{}", line);
  if (engine::Text* view = logView.get()) {
    // The line break goes in front of each line but the first, so the view neither starts nor ends
    // with an empty line.
    if (!view->text.empty()) view->text += "\n";
    view->text += line;
  }
}

void FacebookLogin::Play(std::string_view sound) const {
  if (core::AudioManager* audio = core::AudioManager::getInstance()) audio->PlaySound(sound);
}

void FacebookLogin::Fade() const {
  if (engine::Animator* animator = anim.get()) animator->SetTrigger(FADE_TRIGGER);
}

void FacebookLogin::SetSocialButton() {
  // Reads the login state at the moment of the call, so it has to run again after a login or
  // logout.
  if (engine::Image* button = facebookButton.get()) button->sprite = LoggedIn() ? logOutSprite : logInSprite;
}

// A null button leaves the whole row unselected but keeps selectedAvatar as it was.
void FacebookLogin::Choose(engine::GameObject* button) {
  for (const auto& avatar : avatars) {
    engine::GameObject* each = avatar.get();
    if (!each) continue;
    if (auto* face = each->GetComponent<engine::Image>())
      face->color = each == button ? avatarSelectedColor : avatarUnSelectedColor;
  }
  if (button) selectedAvatar = button;
}

engine::GameObject* FacebookLogin::AvatarButton(int32_t index) const {
  // The photo's index -1 and numbers past the end of the list give null, which Choose and
  // AvatarPicture accept.
  if (index < 0 || static_cast<std::size_t>(index) >= avatars.size()) return nullptr;
  return avatars[static_cast<std::size_t>(index)].get();
}

engine::Image* FacebookLogin::AvatarPicture(int32_t index) const {
  engine::GameObject* button = AvatarButton(index);
  // Each level is tested for children before GetChild(0), so a button without the nested picture
  // gives null instead of a bad access.
  if (!button || button->transform().childCount() == 0) return nullptr;
  engine::Transform& frame = *button->transform().GetChild(0);
  if (frame.childCount() == 0) return nullptr;
  return frame.GetChild(0)->gameObject().GetComponent<engine::Image>();
}

void FacebookLogin::ShowPlayerPicture(const engine::Sprite& picture) {
  // An empty sprite is ignored, so the previous picture stays on the panel and in
  // core::LevelManager.
  if (!picture) return;
  if (engine::Image* shown = uPic.get()) shown->sprite = picture;
  if (core::LevelManager* settings = core::LevelManager::instance) settings->playerAvatar = picture;
}

void FacebookLogin::ShowAvatar(int32_t index) {
  // Takes whatever the button shows at the moment: for index 0 that is the network photo once
  // loadProfilePhoto has put it there.
  if (const engine::Image* picture = AvatarPicture(index)) ShowPlayerPicture(picture->sprite);
}

std::string FacebookLogin::Coins(int32_t amount) const {
  return coinFormat ? coinFormat(amount) : std::to_string(amount);
}

}  // namespace social
