#pragma once
// Turning a clip into the exact bytes the opened output device plays.

#include <SDL_audio.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace engine::internal {

struct PcmFormat {
  SDL_AudioFormat format = AUDIO_S16SYS;
  int channels = 2;
  int frequency = 44100;

  int frameBytes() const { return SDL_AUDIO_BITSIZE(format) / 8 * channels; }
};

// The clip converted to `target`, resampled so that it is heard `pitch` times faster (and higher):
// it lasts length / pitch seconds at the target rate. Empty on a conversion failure (SDL_GetError
// says why).
std::optional<std::vector<std::uint8_t>> ConvertClip(const AudioClip& clip, double pitch,
                                                     const PcmFormat& target);

}  // namespace engine::internal
