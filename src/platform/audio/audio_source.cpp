/*
 * Plays clips as a list of voices, each timed on the device's frame clock and mirrored to the
 * audio output when the device has an Audio subsystem. Play manages at most one main voice, while
 * PlayOneShot adds further voices beside it; both go through StartVoice, which attaches to Audio
 * on the first sound. Audio then calls Refresh at each frame start to drop finished voices and
 * update volumes. Without Audio the voices are still timed, so isPlaying and time keep working.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/audio/internal/backend.h"
#include "platform/audio/internal/voice.h"
#include "platform/engine/device.h"
#include "platform/engine/game_object.h"

namespace engine {
namespace {

double ClampPitch(float pitch) {
  // NaN and non-positive pitches would never end (or run backwards); they take the slowest pitch.
  if (!(pitch >= AudioSource::kMinPitch)) return AudioSource::kMinPitch;
  return std::min(pitch, AudioSource::kMaxPitch);
}

float ClampUnit(float value) {
  return value > 0 ? std::min(value, 1.0f) : 0.0f;  // NaN reads as silence
}

}  // namespace

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  // The object may already be half torn down: touch only the voices and the subsystem.
  Detach();
}

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

// Silences the voices but stays registered until the destructor; Refresh returns at once on the
// emptied list.
void AudioSource::OnDestroy() {
  Stop();
}

double AudioSource::Now() const {
  // The frame clock: it never runs backwards inside fixed steps, unlike time().time.
  return device().time().unscaledTime;
}

// The subsystem is looked up until one is found and then remembered, so a source registers once.
Audio* AudioSource::Attach() {
  if (!audio_) {
    // A device without Audio still times its sounds; nothing is heard or recorded.
    audio_ = device().GetSubsystem<Audio>();
    if (audio_) audio_->Register(*this);
  }
  return audio_;
}

void AudioSource::Detach() {
  // Stopping comes first because StopVoice reaches the output through audio_.
  Stop();
  if (audio_) audio_->Unregister(*this);
  audio_ = nullptr;
}

bool AudioSource::CanStart() const {
  if (!IsAlive()) return false;  // destroyed this frame: it must never be heard again
  if (isActiveAndEnabled()) return true;
  device().log().warn("audio: cannot play a disabled audio source on '{}'", gameObject().name);
  return false;
}

void AudioSource::Play() {
  if (!CanStart()) return;
  // Finished voices go first, so that an ended main voice is neither resumed nor restarted below.
  DropFinished();
  auto main =
      std::find_if(voices_.begin(), voices_.end(), [](const internal::Voice& v) { return !v.oneShot; });
  if (main != voices_.end() && main->pausedAt) {
    // This resumes every paused voice, one-shots included, and a clip assigned during the pause is
    // not picked up.
    UnPause();
    return;
  }
  if (!clip) {
    device().log().warn("audio: the audio source on '{}' has no clip to play", gameObject().name);
    return;
  }
  if (main != voices_.end()) {
    // The output must be stopped before the erase, which discards the only handle to it. One-shots
    // play on.
    StopVoice(*main);
    voices_.erase(main);
  }
  StartVoice(clip, false, 1.0f);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale) {
  if (!CanStart()) return;
  if (!oneShotClip) {
    device().log().warn("audio: PlayOneShot on '{}' was given no clip", gameObject().name);
    return;
  }
  DropFinished();
  StartVoice(std::move(oneShotClip), true, volumeScale);
}

void AudioSource::StartVoice(std::shared_ptr<const AudioClip> voiceClip, bool oneShot, float volumeScale) {
  internal::Voice voice;
  voice.clip = std::move(voiceClip);
  voice.pitch = ClampPitch(pitch);
  // One-shots ignore the loop setting, so a looping source does not repeat them.
  voice.loop = loop && !oneShot;
  voice.oneShot = oneShot;
  voice.volumeScale = volumeScale;
  voice.startedAt = Now();
  if (Audio* audio = Attach()) {
    audio->NoteStarted(voice.clip->name());
    // A voice that is already over at its start is recorded as started but never sent to the
    // output.
    if (!voice.Finished(voice.startedAt))
      voice.handle = audio->output().Start(voice.clip, voice.pitch, voice.loop, VolumeOf(voice));
  }
  voices_.push_back(std::move(voice));
}

void AudioSource::StopVoice(internal::Voice& voice) {
  if (audio_) audio_->output().Stop(voice.handle);
  voice.handle = internal::kSilentVoice;
}

void AudioSource::Stop() {
  for (internal::Voice& voice : voices_) StopVoice(voice);
  voices_.clear();
}

void AudioSource::Pause() {
  if (voices_.empty()) return;
  DropFinished();
  const double now = Now();
  for (internal::Voice& voice : voices_) {
    // Skipping paused voices keeps their first pause moment when Pause is called twice.
    if (voice.pausedAt) continue;
    voice.Pause(now);
    if (audio_) audio_->output().Pause(voice.handle);
  }
}

void AudioSource::UnPause() {
  if (voices_.empty()) return;
  const double now = Now();
  for (internal::Voice& voice : voices_) {
    if (!voice.pausedAt) continue;
    voice.Resume(now);
    if (audio_) audio_->output().Resume(voice.handle);
  }
}

bool AudioSource::isPlaying() const {
  if (voices_.empty() || !IsAlive() || !isActiveAndEnabled()) return false;
  const double now = Now();
  return std::any_of(voices_.begin(), voices_.end(),
                     [now](const internal::Voice& v) { return v.Sounding(now); });
}

// Position of the main voice; one-shots are passed over, and with no main voice or a finished one
// the result is 0.
double AudioSource::time() const {
  if (voices_.empty() || !IsAlive() || !isActiveAndEnabled()) return 0;
  const double now = Now();
  for (const internal::Voice& voice : voices_) {
    if (!voice.oneShot) return voice.Finished(now) ? 0 : voice.Position(now);
  }
  return 0;
}

void AudioSource::DropFinished() {
  if (voices_.empty()) return;
  const double now = Now();
  // Each voice's output is stopped before the voice is removed, since the output does not decide
  // when a sound ends.
  std::erase_if(voices_, [&](internal::Voice& voice) {
    if (!voice.Finished(now)) return false;
    StopVoice(voice);
    return true;
  });
}

// Audio calls this while walking its source list, so nothing here may register or unregister a
// source.
void AudioSource::Refresh() {
  if (voices_.empty()) return;
  if (!IsAlive() || !isActiveAndEnabled()) {
    Stop();
    return;
  }
  DropFinished();
  if (!audio_) return;
  for (const internal::Voice& voice : voices_) audio_->output().SetVolume(voice.handle, VolumeOf(voice));
}

float AudioSource::VolumeOf(const internal::Voice& voice) const {
  // Each factor is clamped before multiplying: volume 2 with scale 0.5 gives 0.5, not 1.
  return mute ? 0.0f : ClampUnit(volume) * ClampUnit(voice.volumeScale);
}

}  // namespace engine
