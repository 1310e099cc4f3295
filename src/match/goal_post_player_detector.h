#pragma once
// The volume filling a goal mouth: a disc in it is pushed back out onto the pitch on every physics step,
// its previous velocity dropped, so no disc can park in front of the net. The ball is never pushed.

#include "core/player_type.h"
#include "platform/engine.h"
#include "platform/physics3d.h"

namespace match {

class GoalPostPlayerDetector : public engine::Component {
 public:
  using PlayerType = core::PlayerType;

  static constexpr float PUSH_FORCE = 150.0f;

  PlayerType goalposttype = PlayerType::FIRSTPLAYER;  // the side that defends this goal
  bool isPushed = false;                              // a disc has been pushed out at least once

  // The first overlapping step pushes too: the physics reports it as an enter, not yet as a stay.
  void OnTriggerEnter(engine::Collider& other) override { Push(other); }
  void OnTriggerStay(engine::Collider& other) override { Push(other); }

 private:
  void Push(engine::Collider& other);
};

}  // namespace match
