#include "match/game_over_animator.h"

#include <algorithm>

namespace match {

void GameOverAnimator::Begin() {
  if (auto* rect = gameObject().GetComponent<engine::RectTransform>()) rect->SetPivot({0.5f, 0.5f});
  animateWinnerDuration = 0;
}

void GameOverAnimator::AnimateWinner() {
  Begin();
  animateWinner = true;
}

void GameOverAnimator::AnimateLooser() {
  Begin();
  animateLooser = true;
}

void GameOverAnimator::Update() {
  if (!animateWinner && !animateLooser) return;
  auto* rect = gameObject().GetComponent<engine::RectTransform>();
  // The winner's arrival is checked before this frame's step, so its tag shows on the frame after the
  // one that landed it.
  if (animateWinner && animateWinnerDuration > animateWinnerEndDuration) {
    if (engine::GameObject* tag = winnerTag.get()) tag->SetActive(true);
    animateWinner = false;
    animateLooser = false;
    return;
  }
  animateWinnerDuration += static_cast<float>(time().deltaTime);
  if (!rect) return;
  const float fraction = std::min(animateWinnerDuration / animateWinnerEndDuration, 1.0f);
  const glm::vec2 target = animateWinner ? winPosition : looserPosition;
  const glm::vec2 from = rect->anchoredPosition();
  rect->SetAnchoredPosition(from * (1.0f - fraction) + target * fraction);
}

}  // namespace match
