/*
 * Runs the inherited slide each frame and forwards its slid and drag-ended hooks to the lesson, if
 * one exists.
 */
#include "carrom/help_striker_mover.h"

#include "carrom/help_manager.h"

namespace carrom {

void HelpStrikerMover::Update() {
  Slide();
}

void HelpStrikerMover::OnSlid() {
  if (HelpManager* lesson = HelpManager::instance) lesson->HideDragHelp();
}

void HelpStrikerMover::OnDragEnded() {
  if (HelpManager* lesson = HelpManager::instance) lesson->ShowDragHelp();
}

}  // namespace carrom
