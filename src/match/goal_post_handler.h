#pragma once
// The goal trigger behind a goal line: a ball entering it reports a goal against the side that defends
// that goal, unless a goal of the same shot is already recorded.

#include "core/player_type.h"
#include "platform/engine.h"
#include "platform/physics3d.h"

namespace match {

class GoalPostHandler : public engine::Component {
 public:
  using PlayerType = core::PlayerType;

  PlayerType goalPostType = PlayerType::FIRSTPLAYER;  // the side that defends this goal

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace match
