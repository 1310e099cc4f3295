/*
 * Plays the pillar sound without checking what entered; with no audio manager it stays silent.
 */
#include "match/goal_post_piller.h"

#include "core/audio_manager.h"

namespace match {

void GoalPostPiller::OnTriggerEnter(engine::Collider& /*other*/) {
  if (core::AudioManager* audio = core::AudioManager::instance)
    audio->PlaySound(core::AudioManager::PLAY_HI_PILLAR);
}

}  // namespace match
