#pragma once
// The ball's contact sound: a kick when a moving body meets it.

#include "platform/engine.h"
#include "platform/physics3d.h"

namespace match {

class SoccerBallHandler : public engine::Component {
 public:
  // The other body's own speed, in world units per second, above which a contact sounds as a kick.
  static constexpr float KICK_SPEED = 1.0f;

  void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace match
