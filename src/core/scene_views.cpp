/*
 * Passes sound names to the current audio manager, looked up on each call; without one the request
 * is dropped.
 */
#include "core/scene_views.h"

#include "core/audio_manager.h"

namespace core {

void PlaySound(std::string_view sound) {
  if (AudioManager* audio = AudioManager::instance) audio->PlaySound(sound);
}

void StopSound(std::string_view sound) {
  if (AudioManager* audio = AudioManager::instance) audio->StopSound(sound);
}

}  // namespace core
