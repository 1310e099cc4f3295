#pragma once
// A player of clips on a game object.
//
// Timing rules (the same with and without an audio device):
// - A sound plays for its clip's length divided by its pitch of device time (device.time()), or until
//   stopped; a looping sound plays until stopped. `isPlaying` reads that clock, never the hardware.
// - `clip`, `loop` and `pitch` are read when a sound starts; `volume` and `mute` apply while it plays
//   (from the next frame).
// - Play on a playing source restarts it from the beginning; Play on a paused source resumes it.
// - A disabled source, or one on an inactive object, cannot start a sound; disabling or deactivating
//   stops it, and so does destroying it. A source on an object that survives scene loads keeps
//   playing across them.

#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"

namespace engine {

class Audio;
namespace internal {
struct Voice;
}

class AudioSource final : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;  // 0 to 1
  // Playback speed and pitch factor, kept within [kMinPitch, kMaxPitch].
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;  // silent, but still playing and still timed
  bool playOnAwake = false;

  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 3.0f;

  // Starts `clip` from the beginning (restarting it when it is playing).
  void Play();
  // Stops everything the source plays, one-shots included.
  void Stop();
  void Pause();
  void UnPause();
  // Plays `oneShotClip` once at volume * volumeScale over whatever else the source plays; Play and
  // other one-shots do not cut it off (Stop does).
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale = 1.0f);

  // True while the clip or a one-shot is playing and not paused.
  bool isPlaying() const;
  // Seconds into the clip started by Play (0 when stopped). Hides Component::time(): the device clock
  // is device().time() here.
  double time() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class Audio;
  Audio* Attach();
  void Detach();
  // Called by Audio at every frame start.
  void Refresh();
  bool CanStart() const;
  void DropFinished();
  void StartVoice(std::shared_ptr<const AudioClip> voiceClip, bool oneShot, float volumeScale);
  void StopVoice(internal::Voice& voice);
  float VolumeOf(const internal::Voice& voice) const;
  double Now() const;

  Audio* audio_ = nullptr;
  std::vector<internal::Voice> voices_;
};

}  // namespace engine
