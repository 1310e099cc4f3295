#pragma once
// The house adverts' pictures: one user-interface tree ("House Ads") on a canvas above every scene's,
// kept across scene loads and brought in line with the client's state once per frame. Main thread only.

#include <optional>

#include "platform/ads/ads_client.h"
#include "platform/engine/ref.h"
#include "platform/render/rect.h"

namespace engine {
class Device;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace engine::ads::internal {

// What the screen should show.
struct OverlayState {
  bool banner = false;
  AdPosition bannerPosition = AdPosition::kBottom;
  int bannerCampaign = 0;
  bool interstitial = false;
  int interstitialCampaign = 0;
  double interstitialLeft = 0;  // seconds before the card closes by itself
  bool video = false;
  int videoCampaign = 0;
  double videoLeft = 0;   // seconds of the countdown left
  double videoShare = 0;  // 0..1 of the video played
  bool rewardEarned = false;
};

class HouseAdOverlay {
 public:
  // Paths of the tree, for the driver and tests.
  static constexpr const char* ROOT = "House Ads";
  static constexpr const char* BANNER = "House Ads/Banner";
  static constexpr const char* INTERSTITIAL = "House Ads/Interstitial";
  static constexpr const char* INTERSTITIAL_CLOSE = "House Ads/Interstitial/Card/Close";
  static constexpr const char* VIDEO = "House Ads/Rewarded Video";
  static constexpr const char* VIDEO_CLOSE = "House Ads/Rewarded Video/Close";
  static constexpr const char* VIDEO_COUNTDOWN = "House Ads/Rewarded Video/Countdown";

  explicit HouseAdOverlay(Device& device) : device_(device) {}

  void Show(const OverlayState& state);
  // The screen rectangle of the close control of the full-screen advert on show, if one is.
  std::optional<Rect> CloseRect() const;

 private:
  struct Card {
    Ref<GameObject> root;
    Ref<Image> accent;
    Ref<Text> headline;
    Ref<Text> body;
    Ref<Text> call;
    Ref<Text> clock;
    Ref<GameObject> close;
  };

  void Build();
  void ShowCampaign(Card& card, int campaign) const;

  Device& device_;
  Ref<GameObject> root_;
  Card banner_, interstitial_, video_;
  Ref<Image> progress_;
  Ref<GameObject> ball_;
  int shownBannerPosition_ = -1;
};

}  // namespace engine::ads::internal
