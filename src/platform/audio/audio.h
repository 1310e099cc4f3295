#pragma once
// The device's audio output, as a subsystem: one per Device, added by the app at start.
//
//   device.AddSubsystem(std::make_unique<engine::Audio>(device, engine::AudioOptions{.headless = true}));
//
// Sources (AudioSource components) find it through their device. It owns the output backend and the
// record of started sounds that the automation driver reads. Whether a sound is still playing is
// decided on the device clock in every backend (see AudioSource), so a headless run hears nothing but
// behaves exactly like a window.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/subsystem.h"

namespace engine {

class AudioSource;
class Device;
namespace internal {
class Backend;
}

enum class AudioBackend {
  kNull,   // nothing is heard: headless, no audio device, or another device owns the output
  kMixer,  // SDL_mixer on the default audio device
};

struct AudioOptions {
  // No audio device at all, whatever the machine has (the app's --headless and --driver runs).
  bool headless = false;
};

class Audio final : public Subsystem {
 public:
  // Opens SDL_mixer unless headless. SDL_mixer is process-wide, so only the first Audio of a process
  // gets it; later ones, and any Audio on a machine without a usable device, use the null backend.
  Audio(Device& device, AudioOptions options = {});
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  AudioBackend backend() const;

  // Names of the clips started (Play and PlayOneShot) since the last call, oldest first. A run that
  // never asks keeps only the latest kStartedRecordLimit names.
  std::vector<std::string> TakeStartedSounds();
  static constexpr std::size_t kStartedRecordLimit = 1024;

  // Frame start: ends the output of voices whose time is up on the device clock, stops sources whose
  // object was deactivated or which were disabled, and applies volume and mute changes.
  void PollEvents(Device& device) override;

 private:
  friend class AudioSource;
  void Register(AudioSource& source);
  void Unregister(AudioSource& source);
  void NoteStarted(const std::string& clipName);
  internal::Backend& output() { return *backend_; }

  Device& device_;
  std::unique_ptr<internal::Backend> backend_;
  std::vector<AudioSource*> sources_;  // sources that have played; each unregisters in its destructor
  std::deque<std::string> started_;
};

}  // namespace engine
