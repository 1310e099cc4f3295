/*
 * Loads a banner, an interstitial and a rewarded video, and pays the player for a watched video.
 * Awake must run first: it decides which copy owns the adverts, and the other lifecycle methods
 * return at once in a copy that lost. Start installs the rewarded handlers before it requests the
 * video; they leave flags that Update takes up, paying through PayReward and loading the next one.
 * The interstitial renews itself from its own closed handler until OnDestroy stops that cycle.
 */
#include "menu/ad_manager.h"

#include <utility>

#include "core/balance.h"
#include "core/leader_board_manager.h"
#include "core/profile_keys.h"
#include "menu/menu_manager.h"

namespace menu {
namespace {

// The profile's text under `key` when one is stored, else `sceneValue`.
std::string Setting(const engine::Prefs& prefs, std::string_view key, const std::string& sceneValue) {
  if (!prefs.HasKey(key)) return sceneValue;
  // An empty stored text counts as unset, so clearing the value brings the scene's id back.
  std::string stored = prefs.GetString(key, sceneValue);
  return stored.empty() ? sceneValue : stored;
}

}  // namespace

void AdManager::SetGameManager(engine::Component* controller) {
  gameManagerComponent_ = controller;
  gameManager_ = dynamic_cast<core::AdvertRewardReceiver*>(controller);
}

core::AdvertRewardReceiver* AdManager::gameManager() const {
  // The raw interface pointer cannot tell that its object is gone, so the component reference is
  // tested first and a vanished match gives null.
  return gameManagerComponent_ ? gameManager_ : nullptr;
}

void AdManager::Awake() {
  auto* matchController =
      dynamic_cast<engine::Component*>(device().FindObjectOfType<core::AdvertRewardReceiver>());
  AdManager*& holder = instance.Get();
  if (holder && holder != this) {
    AdManager& survivor = *holder;
    // Overwritten even when the lookup finds nothing, so the survivor drops the controller of the
    // scene just left.
    survivor.manager = device().FindObjectOfType<MenuManager>();
    survivor.SetGameManager(matchController);
    // This object may be gone after the call, hence the immediate return. survivor_ is still false
    // here, so its OnDestroy leaves the shared slot and the survivor's adverts alone.
    device().DestroyImmediate(gameObject());
    return;
  }
  holder = this;
  device().DontDestroyOnLoad(gameObject());
  survivor_ = true;
  manager = device().FindObjectOfType<MenuManager>();
  // A first copy made in a match scene (a tool that opens the match directly) serves that match too.
  SetGameManager(matchController);
}

void AdManager::Start() {
  if (!survivor_) return;
  engine::Prefs& prefs = device().prefs();
  Android_Banner_ID = Setting(prefs, BANNER_ID_KEY, Android_Banner_ID);
  Android_Interstitial_ID = Setting(prefs, INTERSTITIAL_ID_KEY, Android_Interstitial_ID);
  Android_Rewarded_ID = Setting(prefs, REWARDED_ID_KEY, Android_Rewarded_ID);

  ads_ = engine::ads::AdsClient::Find(device());
  if (!ads_) {
    device().log().info("ads: no ads client on this device; adverts are off");
    return;
  }
  ads_->Initialize();
  RequestBanner();

  rewardBasedVideo = &ads_->rewardedVideo();
  const std::shared_ptr<engine::Logger> log = device().logger();
  rewardBasedVideo->SetEvents({
      .loaded = [log] { log->info("Rewarded loaded"); },
      .failed =
          [this, log](const std::string&) {
            log->info("Rewarded failed to load");
            failedToloadRewarded = true;
          },
      .closed =
          [this, log] {
            log->info("Rewarded closed");
            isClosedRewardedVideo = true;
          },
      .rewarded = [this](const engine::ads::Reward&) { isRewarded = true; },
  });
  // Requested only after SetEvents, so the outcome of this first load finds its handlers in place.
  RequestRewardBasedVideo();
  RequestInterstitial();
}

void AdManager::RequestBanner() {
  device().log().info("RequestBanner");
  const std::shared_ptr<engine::Logger> log = device().logger();
  banner = ads_->CreateBanner(
      Android_Banner_ID, engine::ads::AdSize::Banner(), engine::ads::AdPosition::kBottom,
      {.loaded = [log] { log->info("BannerLoaded"); },
       .failed = [log](const std::string& message) { log->info("BannerFailed {}", message); }});
  banner->LoadAd();
}

void AdManager::RequestRewardBasedVideo() {
  if (!rewardBasedVideo) return;
  device().log().info("Rewarded request");
  rewardBasedVideo->LoadAd(Android_Rewarded_ID);
  failedToloadRewarded = false;
}

void AdManager::RequestInterstitial() {
  if (!ads_ || closing_) return;
  const std::shared_ptr<engine::Logger> log = device().logger();
  auto next = ads_->CreateInterstitial(
      Android_Interstitial_ID,
      {.loaded = [log] { log->info("Interstitial loaded"); },
       .failed = [log](const std::string& message) { log->info("Interstitial failed {}", message); },
       .opening = [log] { log->info("HandleAdOpened event received"); },
       .closed =
           [this, log] {
             log->info("Interstitial close");
             RequestInterstitial();
           }});
  std::shared_ptr<engine::ads::InterstitialAd> previous;
  {
    std::lock_guard lock(interstitialMutex_);
    previous = std::exchange(interstitial, next);
  }
  // Outside the lock: destroying waits for a handler of the old card that may be waiting for the lock.
  if (previous) previous->Destroy();
  next->LoadAd();
}

void AdManager::showAd() {
  if (banner) banner->Show();
}

void AdManager::hideAd() {
  if (banner) banner->Hide();
}

void AdManager::ShowInterstitial() {
  std::shared_ptr<engine::ads::InterstitialAd> card;
  {
    std::lock_guard lock(interstitialMutex_);
    // The copied pointer keeps the card alive after the lock is released, even if
    // RequestInterstitial swaps in another one meanwhile.
    card = interstitial;
  }
  if (card && card->IsLoaded()) card->Show();
}

// Returns false only when the last load failed, the case the retry dialog handles. A video that is
// merely not ready yet gives true and the not-available dialog, as does a device without an ads
// client.
bool AdManager::showRewardedVideo() {
  isDoubleCoins = false;
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
    device().log().info("Rewarded available");
    rewardBasedVideo->Show();
    return true;
  }
  if (failedToloadRewarded) {
    if (MenuManager* menu = manager.get()) menu->showRewardedReTryPanel();
    return false;
  }
  if (MenuManager* menu = manager.get()) menu->showRewardedNotAvailable();
  return true;
}

bool AdManager::showRewardedVideoToDoubleCoins() {
  // Remembered until the reward event arrives: PayReward reads it to tell the match's doubling
  // from the menu's coin offer.
  isDoubleCoins = true;
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) {
    rewardBasedVideo->Show();
    return true;
  }
  if (failedToloadRewarded) {
    if (MenuManager* menu = manager.get()) menu->showRewardedReTryPanel();
    return false;
  }
  return true;
}

bool AdManager::IsRewardedVideoAvailable() const {
  return rewardBasedVideo && rewardBasedVideo->IsLoaded();
}

void AdManager::RetryRewardedVideo() {
  RequestRewardBasedVideo();
}

void AdManager::Update() {
  if (!survivor_) return;
  // exchange reads and clears a flag in one step, so an event reported just afterwards is kept for
  // the next frame. A video closed without a reward event brings only the reload.
  if (isRewarded.exchange(false)) PayReward();
  if (isClosedRewardedVideo.exchange(false)) RequestRewardBasedVideo();
}

void AdManager::PayReward() {
  core::LeaderBoardManager* progression = core::LeaderBoardManager::instance;
  // Doubling is left to the match through showDoubledCoins; only the plain offer changes the
  // stored balance here.
  if (!isDoubleCoins) {
    const int32_t balance = core::ChangeBalance(device().prefs(), core::profile::COINS, WATCH_AD_COINS);
    if (progression) progression->UpdatePlayerCoins(balance);
  }
  const int32_t xp = progression ? progression->REWARDED_AD_XP : FALLBACK_REWARDED_XP;
  // The menu's dialog announces coins just credited; after the match's video nothing was credited here,
  // so it must not claim a payment.
  if (MenuManager* menu = manager.get(); menu && !isDoubleCoins)
    menu->showCoinRewardPanel(WATCH_AD_COINS, xp);
  if (core::AdvertRewardReceiver* match = gameManager()) {
    if (isDoubleCoins) {
      match->showDoubledCoins(xp);
    } else {
      match->showCoinRewardPanel(WATCH_AD_COINS, xp);
    }
  }
  if (progression) progression->UpdatePlayerPoints(progression->REWARDED_AD_XP);
}

void AdManager::OnDestroy() {
  if (!survivor_) return;
  closing_ = true;
  // Drop every handler before this object goes; each Destroy waits for a handler running on the worker.
  if (rewardBasedVideo) rewardBasedVideo->SetEvents({});
  if (banner) banner->Destroy();
  // One pass may not be enough: a closed handler that tested closing_ just before it was set can
  // still store a new card. Destroy waits for that handler, so the next pass finds its card, and
  // the loop ends once the slot is empty.
  for (;;) {
    std::shared_ptr<engine::ads::InterstitialAd> card;
    {
      std::lock_guard lock(interstitialMutex_);
      card = std::exchange(interstitial, nullptr);
    }
    if (!card) break;
    card->Destroy();
  }
  // The slot is freed so no reader is handed a dangling pointer (a device tearing down, a tool).
  if (AdManager*& holder = instance.Get(); holder == this) holder = nullptr;
}

}  // namespace menu
