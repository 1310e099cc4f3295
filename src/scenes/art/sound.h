#pragma once

#include <cstdint>
#include <vector>

namespace art {

// A finished clip: mono 16-bit PCM at 44100 Hz, the format the audio layer plays and WAV files hold.
struct Sound {
  static constexpr int kSampleRate = 44100;

  std::vector<int16_t> samples;

  bool empty() const { return samples.empty(); }
  double Seconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

}  // namespace art
