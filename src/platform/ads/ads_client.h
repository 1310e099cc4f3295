#pragma once
// The house-ads client of a device, the local stand-in for a phone's advert service. It serves only
// Brevanta's own adverts for its other modes (carrom for two, the daily challenge, private matches), never
// anything from outside, and keeps the service's event model:
//
// - a banner strip at the bottom (or top) of the screen: create with a unit id, load, show, hide,
//   destroy; loaded and failed-to-load events. A loaded banner is on the screen unless it is hidden.
// - an interstitial card over the whole screen: load, is-loaded, show; opening and closed events. It
//   closes at its close control or by itself after AdsOptions::interstitialSeconds. One load is shown
//   once.
// - one shared rewarded video: load, is-loaded, show with a visible countdown and a close control;
//   rewarded (the countdown ran out), loaded, failed-to-load and closed events. One load is shown once.
//
// Threads: every call may be made from any thread. Events are delivered on the client's own worker
// thread, never on the main thread, as a real ads library's are: a handler must only record what
// happened (atomics) and leave the game's work to the main thread. The client moves its adverts on at
// the end of each frame (loads completed, countdowns run out, closes) and posts their events then; the
// next frame starts by waiting (bounded) until they have been delivered, so the game's Update sees an
// event exactly one frame after it happened, also on a manual clock.
//
// Time: a load completes AdsOptions::loadSeconds of device time after the frame that started it, so a
// test on a manual clock sees "not loaded yet" for a while. A load fails when failures are forced (the
// option, or the profile key FORCE_FAILURES_KEY set to 1, read as each load completes) or when the unit
// id is not one the client serves.
//
// Drawing and input: the adverts are a user-interface tree of their own ("House Ads", kept across scene
// loads) on a canvas above every scene's canvases. While the interstitial or the video is shown it takes
// the pointer for itself: its close control reacts to a tap, and neither the interface nor the game
// beneath sees any press. The banner takes no touches.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/subsystem.h"

namespace engine {
class Device;
}

namespace engine::ads {

namespace internal {
struct Core;
struct Unit;
class HouseAdOverlay;
}  // namespace internal

// The unit ids the house client serves.
inline constexpr std::string_view HOUSE_BANNER_UNIT = "brevanta-house-banner";
inline constexpr std::string_view HOUSE_INTERSTITIAL_UNIT = "brevanta-house-interstitial";
inline constexpr std::string_view HOUSE_REWARDED_UNIT = "brevanta-house-rewarded";
// The banner strip's height in units of a 720-wide reference canvas (40 pixels on a 450-wide screen):
// screens keep their controls clear of it.
inline constexpr float BANNER_STRIP_HEIGHT = 64;
// Profile key: 1 makes every load fail, so the retry and not-available paths can be seen.
inline constexpr std::string_view FORCE_FAILURES_KEY = "ads_fail_loads";

struct AdsOptions {
  double loadSeconds = 1.0;          // device time a load takes
  bool forceLoadFailures = false;    // every load fails (the command line's --ads-fail)
  double interstitialSeconds = 5.0;  // the card closes by itself after this long on the screen
  double videoSeconds = 6.0;         // the rewarded video's countdown
  // Longest wait at the start of a frame for the previous frame's events to be delivered.
  std::chrono::milliseconds deliveryWait{2000};
};

// The standard banner size, in density-independent pixels.
struct AdSize {
  int width = 320;
  int height = 50;
  static constexpr AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { kBottom, kTop };

struct Reward {
  std::string type = "coins";
  double amount = 1;
};

// Event handlers of one advert, called on the client's worker thread. Banners report loaded and failed;
// interstitials loaded, failed, opening and closed; the rewarded video loaded, failed, rewarded and
// closed. An empty handler is skipped.
struct AdEvents {
  std::function<void()> loaded{};
  std::function<void(const std::string& message)> failed{};
  std::function<void()> opening{};
  std::function<void()> closed{};
  std::function<void(const Reward&)> rewarded{};
};

// An advert handle. Outliving the client is harmless: every call on it then does nothing.
class Advert {
 public:
  Advert(std::shared_ptr<internal::Core> core, std::shared_ptr<internal::Unit> unit);
  virtual ~Advert();
  Advert(const Advert&) = delete;
  Advert& operator=(const Advert&) = delete;

  std::string unitId() const;
  bool IsLoaded() const;
  // Drops the handlers and takes the advert off the screen for good; waits for a handler that is
  // running on the worker to return, so the owner of the handlers may be destroyed afterwards. Safe to
  // call from inside one of its own handlers.
  void Destroy();

 protected:
  std::shared_ptr<internal::Core> core_;
  std::shared_ptr<internal::Unit> unit_;
};

class BannerView final : public Advert {
 public:
  using Advert::Advert;
  // Loads with an empty request; a banner already loaded or loading is left alone.
  void LoadAd();
  void Show();
  void Hide();
};

class InterstitialAd final : public Advert {
 public:
  using Advert::Advert;
  void LoadAd();
  // Shows the loaded card; does nothing (logged) when it is not loaded.
  void Show();
};

// The one rewarded video of the client (RewardedVideo::Instance in a phone's library).
class RewardedVideo final : public Advert {
 public:
  using Advert::Advert;
  // Replaces the handlers.
  void SetEvents(AdEvents events);
  // Loads the video of `unitId` with an empty request.
  void LoadAd(std::string unitId);
  // Shows the loaded video; does nothing (logged) when it is not loaded.
  void Show();
};

class AdsClient final : public Subsystem {
 public:
  explicit AdsClient(Device& device, AdsOptions options = {});
  ~AdsClient() override;
  AdsClient(const AdsClient&) = delete;
  AdsClient& operator=(const AdsClient&) = delete;

  static AdsClient* Find(Device& device);

  // Initialises the client; `completion` runs on the worker thread.
  void Initialize(std::function<void()> completion = {});
  std::shared_ptr<BannerView> CreateBanner(std::string unitId, AdSize size, AdPosition position,
                                           AdEvents events);
  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string unitId, AdEvents events);
  RewardedVideo& rewardedVideo() { return *video_; }

  void SetForceLoadFailures(bool fail);
  bool forceLoadFailures() const;

  // What the screen shows now.
  bool bannerShown() const;
  bool interstitialShown() const;
  bool videoShown() const;

  // Waits until every event posted so far has been delivered; false when `limit` passed first.
  bool WaitForDelivery(std::chrono::milliseconds limit) const;

  void PollEvents(Device& device) override;
  void Draw(Device& device) override;

 private:
  // Completes due loads, runs the shown adverts' clocks and closes, posts the events and brings the
  // pictures in line.
  void Advance();
  // While a full-screen advert is shown: reads a tap on its close control and hides the pointer from
  // the rest of the frame.
  void TakePointer();

  Device& device_;
  std::shared_ptr<internal::Core> core_;
  std::unique_ptr<RewardedVideo> video_;
  std::unique_ptr<internal::HouseAdOverlay> overlay_;
  bool pressOnClose_ = false;
};

}  // namespace engine::ads
