#pragma once
// One playback of a clip by a source, timed on the device clock.
//
// This is the single truth for "is it still playing": a voice plays for its clip's length divided
// by its pitch of device time (forever when looping), less the time it spent paused. Backends follow
// it; they never report back. Tests on the manual clock, headless runs and a window therefore agree.

#include <memory>
#include <optional>

#include "platform/audio/audio_clip.h"
#include "platform/audio/internal/backend.h"

namespace engine::internal {

struct Voice {
  std::shared_ptr<const AudioClip> clip;
  double pitch = 1;
  bool loop = false;
  bool oneShot = false;
  float volumeScale = 1;
  // Device time at which the voice would have begun had it never been paused.
  double startedAt = 0;
  std::optional<double> pausedAt;
  VoiceHandle handle = kSilentVoice;

  // Clip seconds played so far, counting every pass of a loop.
  double ClipSecondsPlayed(double now) const;
  bool Finished(double now) const;
  bool Sounding(double now) const { return !pausedAt && !Finished(now); }
  // Seconds into the clip, within [0, length].
  double Position(double now) const;
  void Pause(double now);
  void Resume(double now);
};

}  // namespace engine::internal
