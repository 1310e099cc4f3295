/*
 * Builds immutable clips: Create moves the name and samples into a shared clip, and the
 * constructor asserts that the format is usable.
 */
#include "platform/audio/audio_clip.h"

#include <cassert>
#include <utility>

namespace engine {

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, int sampleRate, int channels,
                                                   std::vector<std::int16_t> samples) {
  return std::make_shared<const AudioClip>(std::move(name), sampleRate, channels, std::move(samples));
}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)), frequency_(sampleRate), channels_(channels), data_(std::move(samples)) {
  // A positive rate and channel count also matter to length() and frames(), which divide by them.
  assert(frequency_ > 0 && frequency_ <= 384000 && "clip sample rate out of range");
  assert((channels_ == 1 || channels_ == 2) && "clips are mono or stereo");
  // Five samples in stereo, for example, would leave half a frame.
  assert(data_.size() % static_cast<std::size_t>(channels_) == 0 && "clip samples must fill whole frames");
}

}  // namespace engine
