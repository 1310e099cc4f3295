/*
 * At scene start, shows the rate-us panel if the match settings exist and allow it.
 */
#include "menu/rate_us_helper.h"

#include "core/level_manager.h"

namespace menu {

void RateUsHelper::Start() {
  core::LevelManager* settings = core::LevelManager::instance;
  if (!settings || !settings->canShowRateUs()) return;
  if (engine::GameObject* panel = rateUsPanel.get()) panel->SetActive(true);
}

}  // namespace menu
