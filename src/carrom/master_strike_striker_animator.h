#pragma once
// The challenge's striker animator: the carrom striker animator's move back to the baseline, and the watch
// for the end of a strike, which it reports to the challenge instead of a carrom match. When every coin
// and the striker stand still the striker goes back to its baseline (a second later when a pocket took
// it), the reward is set from the coins pocketed, a strike is used and the challenge checks its end.

#include <string_view>

#include "carrom/offline_striker_animator.h"
#include "platform/engine.h"

namespace carrom {

class MasterStrikeManager;

class MasterStrikeStrikerAnimator : public OfflineStrikerAnimator {
 public:
  static constexpr std::string_view POCKETED_RETURN = "PocketedStrikerReturn";

  engine::Ref<MasterStrikeManager> manager;

  void Start() override;
  void Update() override;
};

}  // namespace carrom
