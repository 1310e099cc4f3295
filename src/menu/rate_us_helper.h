#pragma once
// The menu's rate-us prompt: when the menu scene starts, asks the match settings' gate
// (core::LevelManager::canShowRateUs: a won online match, far enough in days from the last prompt, and
// never after the player agreed to rate) and shows `rateUsPanel` when it opens. The prompt's buttons are
// the menu controller's RateUsClicked and RateUsLaterClicked.

#include "platform/engine.h"

namespace menu {

class RateUsHelper : public engine::Component {
 public:
  engine::Ref<engine::GameObject> rateUsPanel;

  void Start() override;
};

}  // namespace menu
