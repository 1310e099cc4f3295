#pragma once
// The trigger around a goal post: anything entering it knocks on the post.

#include "platform/engine.h"
#include "platform/physics3d.h"

namespace match {

class GoalPostPiller : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace match
