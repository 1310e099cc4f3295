/*
 * Plays and stops sounds by name through one audio source per record. Awake claims the device's
 * slot and Start builds the sources; until then playing and stopping do nothing.
 */
#include "core/audio_manager.h"

#include <algorithm>

#include "core/internal/persistent_singleton.h"
#include "core/profile_keys.h"

namespace core {

void AudioManager::Awake() {
  if (!internal::ClaimPersistentSlot(instance, *this)) {
    // A reload of the menu built this copy; the survivor's players are already sounding.
    device().DestroyImmediate(gameObject());
  }
}

void AudioManager::OnDestroy() {
  internal::ReleasePersistentSlot(instance, *this);
}

void AudioManager::Start() {
  for (Sound& sound : sounds) {
    auto& source = gameObject().AddComponent<engine::AudioSource>();
    source.clip = sound.clip;
    source.volume = sound.volume;
    source.loop = sound.loop;
    source.pitch = sound.pitch;
    sound.source = source;
  }
}

void AudioManager::PlaySound(std::string_view name) {
  // Read only when a sound starts, so switching audio off does not by itself end a loop already
  // playing.
  if (!profile::IsOn(device().prefs(), profile::AUDIO)) return;
  for (Sound& sound : sounds) {
    // With two records of one name, a second call during the first sound starts the second record;
    // a third does nothing.
    if (sound.name != name || !sound.source || sound.source->isPlaying()) continue;
    sound.source->Play();
    return;
  }
}

void AudioManager::StopSound(std::string_view name) {
  for (Sound& sound : sounds) {
    // Two overlapping records of one name need two calls.
    if (sound.name != name || !sound.source || !sound.source->isPlaying()) continue;
    sound.source->Stop();
    return;
  }
}

bool AudioManager::IsPlaying(std::string_view name) const {
  return std::any_of(sounds.begin(), sounds.end(), [name](const Sound& sound) {
    return sound.name == name && sound.source && sound.source->isPlaying();
  });
}

}  // namespace core
