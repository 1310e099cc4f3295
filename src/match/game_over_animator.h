#pragma once
// One of the two avatars of the game-over screen: the winner glides to its place and then shows its tag,
// the loser glides to its own place and stays there. Positions are the avatar's anchored position on the
// match screen's canvas.

#include <glm/vec2.hpp>

#include "platform/engine.h"
#include "platform/ui.h"

namespace match {

class GameOverAnimator : public engine::Component {
 public:
  glm::vec2 winPosition{0.0f};
  glm::vec2 looserPosition{0.0f};
  engine::Ref<engine::GameObject> winnerTag;  // shown on the winner once it has arrived
  bool animateWinner = false;
  bool animateLooser = false;
  float animateWinnerDuration = 0;  // seconds since the move began
  float animateWinnerEndDuration = 1;

  void AnimateWinner();
  void AnimateLooser();

  void Update() override;

 private:
  void Begin();
};

}  // namespace match
