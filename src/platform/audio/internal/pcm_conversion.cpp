#include "platform/audio/internal/pcm_conversion.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <memory>

namespace engine::internal {
namespace {

constexpr int kTailFrames = 4096;

struct StreamDeleter {
  void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> ConvertClip(const AudioClip& clip, double pitch,
                                                     const PcmFormat& target) {
  assert(pitch > 0);
  std::vector<std::uint8_t> out;
  if (clip.data().empty()) return out;

  // Pitch by resampling: declaring the samples to be at rate*pitch and converting to the device
  // rate squeezes the clip into length/pitch seconds, exactly the span the device clock grants it.
  const double sourceRate = std::round(clip.frequency() * pitch);
  if (sourceRate < 1 || sourceRate > std::numeric_limits<int>::max()) {
    SDL_SetError("pitch %g is out of range for a %d Hz clip", pitch, clip.frequency());
    return std::nullopt;
  }
  std::unique_ptr<SDL_AudioStream, StreamDeleter> stream(
      SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(clip.channels()), static_cast<int>(sourceRate),
                         target.format, static_cast<Uint8>(target.channels), target.frequency));
  if (!stream) return std::nullopt;

  const std::size_t bytes = clip.data().size() * sizeof(std::int16_t);
  if (bytes > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    SDL_SetError("clip '%s' is too long to play", clip.name().c_str());
    return std::nullopt;
  }
  if (SDL_AudioStreamPut(stream.get(), clip.data().data(), static_cast<int>(bytes)) != 0) return std::nullopt;
  // SDL's resampler holds back the last few hundred input frames even when flushed, which would cut
  // every pitched or rate-converted clip short by about 12 ms at 44.1 kHz. Feeding silence behind
  // the clip pushes its tail through; the output is then cut to the clip's exact converted length.
  const std::vector<std::int16_t> tail(static_cast<std::size_t>(kTailFrames * clip.channels()), 0);
  const auto tailBytes = static_cast<int>(tail.size() * sizeof(std::int16_t));
  if (SDL_AudioStreamPut(stream.get(), tail.data(), tailBytes) != 0) return std::nullopt;
  if (SDL_AudioStreamFlush(stream.get()) != 0) return std::nullopt;

  const auto frames = static_cast<std::size_t>(
      std::llround(static_cast<double>(clip.frames()) * target.frequency / sourceRate));
  const auto frameBytes = static_cast<std::size_t>(target.frameBytes());
  if (frames * frameBytes > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    SDL_SetError("clip '%s' is too long to play at pitch %g", clip.name().c_str(), pitch);
    return std::nullopt;
  }
  out.assign(frames * frameBytes, 0);
  std::size_t filled = 0;
  while (filled < out.size()) {
    const int got =
        SDL_AudioStreamGet(stream.get(), out.data() + filled, static_cast<int>(out.size() - filled));
    if (got < 0) return std::nullopt;
    if (got == 0) break;  // shorter than expected only by rounding; the rest stays silent
    filled += static_cast<std::size_t>(got);
  }
  return out;
}

}  // namespace engine::internal
