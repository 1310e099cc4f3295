/*
 * Loads the menu scene, then drives any advert manager found: the optional interstitial is
 * requested before the banner.
 */
#include "core/leave_for_menu.h"

#include "core/advert_placement.h"
#include "core/scene_names.h"

namespace core {

void LeaveForMenu(engine::Device& device, const LeaveOptions& options) {
  device.LoadScene(scene::kMenu);
  if (AdvertPlacement* adverts = AdvertPlacement::Find(device)) {
    if (options.interstitial) adverts->ShowInterstitial();
    adverts->showAd();
  }
}

}  // namespace core
