#include "carrom/help_striker.h"

#include "carrom/help_manager.h"
#include "carrom/offline_striker_animator.h"

namespace carrom {

bool HelpStriker::GateOpen() const {
  const HelpManager* lesson = HelpManager::instance;
  return lesson && lesson->isDragged;
}

void HelpStriker::OnShot() {
  isMoving = true;
  if (OfflineStrikerAnimator* a = strikerAnimator.get()) a->SetStrikerMoving();
}

void HelpStriker::OnPullShown() {
  if (HelpManager* lesson = HelpManager::instance) lesson->HideDragDown();
}

void HelpStriker::Update() {
  OfflineStriker::Update();
  const engine::Rigidbody2D* rb = body.get();
  // The rest snap above brings a slow striker to exactly zero, so this is reached.
  if (!isMoving || !rb || rb->velocity() != glm::vec2(0.0f)) return;
  isMoving = false;
  if (HelpManager* lesson = HelpManager::instance) lesson->HelpComplete();
}

}  // namespace carrom
