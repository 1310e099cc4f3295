#pragma once
// Makes a body's contact friction independent of the direction of its tiny sliding velocities, so the
// two devices of a match, kicking the same disc with the same force from the same pose, see the same
// outcome: cone friction is switched off on the body it sits on, at creation.

#include "platform/engine.h"
#include "platform/physics3d.h"

namespace match {

class DeterministicScript : public engine::Component {
 public:
  void Awake() override;
};

}  // namespace match
