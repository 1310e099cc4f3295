#pragma once
// Where started voices are heard. The device clock, not the backend, decides whether a voice is
// still playing (see voice.h); a backend only makes the sound and is told when to stop it, so every
// backend, and a run with none, reports the same `isPlaying` frame for frame.

#include <cstdint>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/audio/audio_clip.h"

namespace engine::internal {

// Names one heard voice inside a backend; kSilentVoice when nothing is heard.
using VoiceHandle = std::uint32_t;
inline constexpr VoiceHandle kSilentVoice = 0;

class Backend {
 public:
  virtual ~Backend() = default;

  virtual AudioBackend kind() const = 0;
  // Starts hearing `clip` from its beginning, `pitch` times faster than recorded.
  virtual VoiceHandle Start(const std::shared_ptr<const AudioClip>& clip, double pitch, bool loop,
                            float volume) = 0;
  // Every call below ignores kSilentVoice and handles that are no longer current.
  virtual void Stop(VoiceHandle voice) = 0;
  virtual void Pause(VoiceHandle voice) = 0;
  virtual void Resume(VoiceHandle voice) = 0;
  virtual void SetVolume(VoiceHandle voice, float volume) = 0;
};

// No output at all: for headless runs and machines without an audio device.
std::unique_ptr<Backend> CreateNullBackend();

}  // namespace engine::internal
