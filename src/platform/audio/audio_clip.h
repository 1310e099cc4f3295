#pragma once
// A sound that audio sources play: 16-bit PCM samples with their rate and channel count.
//
// Clips are immutable once made and shared between sources (`std::shared_ptr<const AudioClip>`), so
// one generated "click" can sit in any number of players without copying its samples.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // `samples` are interleaved when `channels` is 2. Rates from 1 Hz to 384 kHz and one or two
  // channels are accepted; anything else, or a sample count that does not fill whole frames, is a
  // programming error.
  static std::shared_ptr<const AudioClip> Create(std::string name, int sampleRate, int channels,
                                                 std::vector<std::int16_t> samples);

  // The name the automation driver reports when the clip starts.
  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames (one value per channel each).
  std::int64_t frames() const { return static_cast<std::int64_t>(data_.size()) / channels_; }
  // Seconds the clip lasts at pitch 1.
  double length() const { return static_cast<double>(frames()) / frequency_; }
  const std::vector<std::int16_t>& data() const { return data_; }

  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

 private:
  std::string name_;
  int frequency_;
  int channels_;
  std::vector<std::int16_t> data_;
};

}  // namespace engine
