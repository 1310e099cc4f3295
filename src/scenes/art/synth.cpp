/*
 * Builds sounds as float samples: a generator fills a Signal, envelopes and filters change it in
 * place, MixInto layers signals, and Render converts the finished mix to 16 bits. Filters start
 * from zero on each call, so pass a whole signal, not successive blocks.
 */
#include "scenes/art/synth.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace art {
namespace {

constexpr float kRate = static_cast<float>(Sound::kSampleRate);
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Expects `phase` in [0, 1). The triangle starts at 1 and reaches -1 at 0.5; noise ignores the
// phase and takes one draw per sample.
float Shape(Wave wave, float phase, Random& noise) {
  switch (wave) {
    case Wave::kSine:
      return std::sin(kTwoPi * phase);
    case Wave::kTriangle:
      return 4.0f * std::abs(phase - 0.5f) - 1.0f;
    case Wave::kSquare:
      return phase < 0.5f ? 1.0f : -1.0f;
    case Wave::kSaw:
      return 2.0f * phase - 1.0f;
    case Wave::kNoise:
      return noise.Uniform(-1.0f, 1.0f);
  }
  return 0.0f;
}

}  // namespace

// A zero state would stay zero for good, which is why the constructor replaces a zero seed.
uint32_t Random::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

float Random::Uniform(float lo, float hi) {
  // Keeps the top 24 bits, which a float holds exactly; a draw of 0x80000000 lands halfway.
  return lo + (hi - lo) * static_cast<float>(Next() >> 8) / static_cast<float>(1u << 24);
}

float NoteHz(int midiNote) {
  return 440.0f * std::pow(2.0f, static_cast<float>(midiNote - 69) / 12.0f);
}

size_t SamplesFor(float seconds) {
  return static_cast<size_t>(std::max(0.0f, std::round(seconds * kRate)));
}

Signal Silence(float seconds) {
  return Signal(SamplesFor(seconds), 0.0f);
}

Signal Tone(Wave wave, float seconds, float startHz, float endHz, uint32_t seed) {
  assert(startHz > 0 && endHz > 0);
  const float ratio = endHz / startHz;
  // Equal times give equal ratios: 220 to 880 Hz over 2 seconds passes 440 at 1 second.
  return Tone(
      wave, seconds, [=](float t) { return startHz * std::pow(ratio, seconds > 0 ? t / seconds : 0.0f); },
      seed);
}

Signal Tone(Wave wave, float seconds, const std::function<float(float)>& hzAt, uint32_t seed) {
  Signal s(SamplesFor(seconds));
  Random noise(seed);
  // Integrating the frequency keeps the phase continuous however fast the pitch moves.
  float phase = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = Shape(wave, phase, noise);
    phase += hzAt(static_cast<float>(i) / kRate) / kRate;
    // Wraps the phase back into the range Shape expects.
    phase -= std::floor(phase);
  }
  return s;
}

Signal Noise(float seconds, uint32_t seed) {
  return Tone(Wave::kNoise, seconds, 1.0f, 1.0f, seed);
}

void ApplyAdsr(Signal& s, const Adsr& e) {
  const float total = static_cast<float>(s.size()) / kRate;
  const float releaseStart = std::max(0.0f, total - e.release);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    float level;
    if (t < e.attack) {
      level = t / e.attack;
    } else if (t < e.attack + e.decay) {
      level = 1.0f - (1.0f - e.sustain) * (t - e.attack) / e.decay;
    } else {
      level = e.sustain;
    }
    // Multiplying lets the release overlap the attack or decay. If it is longer than the signal,
    // it starts partway down: 0.1 seconds with a 0.2 second release begins at half.
    if (t >= releaseStart && e.release > 0) level *= std::max(0.0f, (total - t) / e.release);
    s[i] *= level;
  }
}

void ApplyDecay(Signal& s, float attack, float halfLife) {
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float rise = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
    // Half-lives count from the end of the attack.
    s[i] *= rise * std::exp2(-std::max(0.0f, t - attack) / halfLife);
  }
}

void ApplyGain(Signal& s, const std::function<float(float)>& gainAt) {
  for (size_t i = 0; i < s.size(); ++i) s[i] *= gainAt(static_cast<float>(i) / kRate);
}

void Scale(Signal& s, float gain) {
  for (float& v : s) v *= gain;
}

void LowPass(Signal& s, float cutoffHz) {
  const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate);
  float y = 0.0f;
  for (float& v : s) {
    y += a * (v - y);
    v = y;
  }
}

void HighPass(Signal& s, float cutoffHz) {
  const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate);
  float low = 0.0f;
  for (float& v : s) {
    // Tracks the low frequencies as LowPass does, then subtracts them.
    low += a * (v - low);
    v -= low;
  }
}

void BandPass(Signal& s, float lowHz, float highHz) {
  HighPass(s, lowHz);
  LowPass(s, highHz);
}

void MixInto(Signal& into, const Signal& source, float atSeconds, float gain, bool wrap) {
  const size_t start = SamplesFor(atSeconds);
  if (wrap) {
    // Avoids a modulo by zero.
    if (into.empty()) return;
    // With 100 samples, a start of 90 and a source of 20, the last ten land on 0 to 9.
    for (size_t i = 0; i < source.size(); ++i) into[(start + i) % into.size()] += source[i] * gain;
    return;
  }
  if (into.size() < start + source.size()) into.resize(start + source.size(), 0.0f);
  for (size_t i = 0; i < source.size(); ++i) into[start + i] += source[i] * gain;
}

Sound Render(const Signal& s, float peak, float maxGain) {
  float largest = 0.0f;
  for (float v : s) largest = std::max(largest, std::abs(v));
  // A largest value of 0.05 would need a gain of 16 to reach 0.8; the default limit of 8 leaves it
  // at 0.4. Silence gets zero gain, avoiding a division by zero.
  const float gain = largest > 0 ? std::min(maxGain, peak / largest) : 0.0f;
  Sound out;
  out.samples.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out.samples[i] = static_cast<int16_t>(std::lround(std::clamp(s[i] * gain, -1.0f, 1.0f) * 32767.0f));
  }
  return out;
}

}  // namespace art
