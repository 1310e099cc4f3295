#pragma once
// The ball's shadow: a soft blob kept at a fixed offset from the ball on every physics step. The engine
// draws no real shadows, and a blob offset towards the bottom right of the screen reads as a ball lying
// on the grass.

#include <glm/vec3.hpp>

#include "platform/engine.h"

namespace match {

class FakeShadowHandler : public engine::Component {
 public:
  glm::vec3 offset{0.0f};
  // A ball to follow directly, besides the match controller's.
  engine::Ref<engine::GameObject> soccerBall;

  // For the second player, whose view is turned by 180 degrees: the shadow stays on the same side of
  // the ball on that screen.
  void ReverseShadow();

  void FixedUpdate() override;
};

}  // namespace match
