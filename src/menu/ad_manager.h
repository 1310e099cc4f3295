#pragma once
// The application's one advert manager. It keeps one banner, one interstitial and the shared rewarded
// video loaded through the device's ads client, shows and hides them when the other parts of the game
// ask, and turns a watched rewarded video into coins and XP.
//
// Life: the menu scene creates it and the first copy survives every scene change; a later copy (each
// scene that carries one) hands the survivor the new scene's menu controller and online match
// controller, either of which may be absent, and removes itself, so the adverts start once per process.
//
// Threads: the ads client reports its events on its own worker thread. The rewarded video's handlers
// only set the three atomic flags below; Update, on the main thread, does the crediting and the dialogs
// on the next frame. The interstitial's closed handler starts the next load itself, on the worker, so
// the interstitial handle is guarded by a mutex. Without an ads client (a test rig, a tool) every
// operation does nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/advert_placement.h"
#include "core/advert_reward_receiver.h"
#include "menu/menu_neighbours.h"
#include "platform/ads.h"
#include "platform/engine.h"

namespace menu {

class MenuManager;

class AdManager : public engine::Component, public core::AdvertPlacement {
 public:
  // Profile keys (text) that replace the scene's unit ids, so another advert unit can be tried without a
  // new build.
  static constexpr std::string_view BANNER_ID_KEY = "ads_banner_id";
  static constexpr std::string_view INTERSTITIAL_ID_KEY = "ads_interstitial_id";
  static constexpr std::string_view REWARDED_ID_KEY = "ads_rewarded_id";
  // XP shown for a video when there is no progression to ask.
  static constexpr int32_t FALLBACK_REWARDED_XP = 20;

  // The surviving instance of the running device.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<AdManager*> instance;
  static AdManager* getInstance() { return instance; }

  // Settings (scene values).
  int32_t WATCH_AD_COINS = 200;
  std::string Android_Banner_ID{engine::ads::HOUSE_BANNER_UNIT};
  std::string Android_Interstitial_ID{engine::ads::HOUSE_INTERSTITIAL_UNIT};
  std::string Android_Rewarded_ID{engine::ads::HOUSE_REWARDED_UNIT};

  // The current menu controller and online match controller; absent in other scenes.
  engine::Ref<MenuManager> manager;
  void SetGameManager(engine::Component* controller);
  core::AdvertRewardReceiver* gameManager() const;

  // Set on the ads client's worker thread, consumed on the main thread.
  std::atomic<bool> failedToloadRewarded{false};
  std::atomic<bool> isRewarded{false};
  std::atomic<bool> isClosedRewardedVideo{false};
  // Main thread only.
  bool isDoubleCoins = false;

  // core::AdvertPlacement.
  void showAd() override;
  void hideAd() override;
  void ShowInterstitial() override;
  bool showRewardedVideo() override;
  bool showRewardedVideoToDoubleCoins() override;
  bool IsRewardedVideoAvailable() const override;
  void RetryRewardedVideo() override;
  int32_t watchAdCoins() const override { return WATCH_AD_COINS; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Loads a new rewarded video.
  void RequestRewardBasedVideo();
  // Replaces the interstitial with a newly loading one; may run on the worker thread.
  void RequestInterstitial();
  void RequestBanner();
  void PayReward();

  engine::ads::AdsClient* ads_ = nullptr;
  std::shared_ptr<engine::ads::BannerView> banner;
  engine::ads::RewardedVideo* rewardBasedVideo = nullptr;
  mutable std::mutex interstitialMutex_;
  std::shared_ptr<engine::ads::InterstitialAd> interstitial;  // under interstitialMutex_
  // Set once the manager is going away: a closing interstitial must not load another.
  std::atomic<bool> closing_{false};
  bool survivor_ = false;
  // The match controller seen through its interface, valid while its component lives.
  engine::Ref<engine::Component> gameManagerComponent_;
  core::AdvertRewardReceiver* gameManager_ = nullptr;
};

}  // namespace menu
