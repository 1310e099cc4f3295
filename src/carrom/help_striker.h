#pragma once
// The tutorial's striker: the carrom striker's aim and shot, opened by the lesson instead of a turn. It
// can be aimed only once the lesson's slider has been used; a pull long enough to shoot hides the pull
// hint; a release past the shortest pull shoots whenever the striker lies clear of every puck, and the
// lesson is complete once the struck striker stands still.

#include "carrom/offline_striker.h"

namespace carrom {

class HelpStriker : public OfflineStriker {
 public:
  bool isMoving = false;  // struck and not yet still

  void Update() override;

 protected:
  bool GateOpen() const override;
  bool ReleaseShoots() const override { return canStrike; }
  void OnShot() override;
  void OnPullShown() override;
};

}  // namespace carrom
