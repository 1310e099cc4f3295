#pragma once
// What the modes and the menu ask of the application's advert manager: the banner, the interstitial on
// the way back to the menu (core/leave_for_menu.h shows it), the match's double-coins video and the
// menu's coin video. The manager lives in the menu's folder, which the modes may not include; they and
// the menu find it by this interface:
//
//   if (core::AdvertPlacement* adverts = core::AdvertPlacement::Find(device())) adverts->hideAd();
//
// Nothing found means a build or a test without adverts: the caller simply skips the advert.

#include <cstdint>

#include "platform/engine.h"

namespace core {

class AdvertPlacement {
 public:
  virtual ~AdvertPlacement() = default;

  // Show / hide the banner, when one has been created.
  virtual void showAd() = 0;
  virtual void hideAd() = 0;
  // Shows the interstitial when one has loaded; otherwise nothing.
  virtual void ShowInterstitial() = 0;
  // Shows the rewarded video that doubles a match's winnings; its outcome reaches the match controller
  // through core::AdvertRewardReceiver. False when the last load failed.
  virtual bool showRewardedVideoToDoubleCoins() = 0;
  // Whether a rewarded video is loaded and could be shown now.
  virtual bool IsRewardedVideoAvailable() const = 0;
  // Shows the rewarded video of the menu's coin offer; the outcome comes back through the menu's
  // showCoinRewardPanel, showRewardedReTryPanel or showRewardedNotAvailable.
  virtual bool showRewardedVideo() = 0;
  // Loads a new rewarded video after a failed one.
  virtual void RetryRewardedVideo() = 0;
  // Coins credited for one watched rewarded video.
  virtual int32_t watchAdCoins() const = 0;

  static AdvertPlacement* Find(const engine::Device& device) {
    return device.FindObjectOfType<AdvertPlacement>();
  }
};

}  // namespace core
