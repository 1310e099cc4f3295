#pragma once
// The tutorial's baseline slider: the carrom slider without a turn to wait for and without a home to go
// back to. It leaves the striker's touch area alone while it is dragged, and tells the lesson: sliding
// hides the slide hints, and letting go shows the next step (pull the striker down).

#include "carrom/striker_mover.h"

namespace carrom {

class HelpStrikerMover : public StrikerMover {
 public:
  void Update() override;

 protected:
  bool GateOpen() const override { return true; }
  bool LocksStrikerWhileDragging() const override { return false; }
  void OnSlid() override;
  void OnDragEnded() override;
};

}  // namespace carrom
