#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "scenes/art/sound.h"

namespace art {

// Sounds are built as float signals at Sound::kSampleRate (nominally -1..1, but mixing may exceed that) and
// turned into a Sound at the end, which scales them to a safe peak so no clip ever saturates.
using Signal = std::vector<float>;

enum class Wave { kSine, kTriangle, kSquare, kSaw, kNoise };

size_t SamplesFor(float seconds);
Signal Silence(float seconds);

// A tone whose frequency glides exponentially from `startHz` to `endHz` over its length (a pitch sweep);
// equal values give a steady tone. `seed` only matters for noise.
Signal Tone(Wave wave, float seconds, float startHz, float endHz, uint32_t seed = 1);
// A tone whose frequency follows `hzAt(seconds since start)`: vibrato, trills, arbitrary slides.
Signal Tone(Wave wave, float seconds, const std::function<float(float)>& hzAt, uint32_t seed = 1);
// White noise in -1..1, the same for the same seed.
Signal Noise(float seconds, uint32_t seed);

struct Adsr {
  float attack = 0.005f;  // seconds up to full level
  float decay = 0.05f;    // seconds down to the sustain level
  float sustain = 0.7f;   // level held until the release
  float release = 0.1f;   // seconds to silence, ending with the signal
};
// Shapes the signal's level; the release ends exactly at the last sample.
void ApplyAdsr(Signal& s, const Adsr& envelope);
// A percussive shape: a short linear attack, then exponential decay halving every `halfLife` seconds.
void ApplyDecay(Signal& s, float attack, float halfLife);
// Multiplies by `gainAt(seconds since start)`: tremolo, swells, gates.
void ApplyGain(Signal& s, const std::function<float(float)>& gainAt);
void Scale(Signal& s, float gain);

// One-pole filters (6 dB per octave): gentle, never ringing, enough for shaping noise and taming edges.
void LowPass(Signal& s, float cutoffHz);
void HighPass(Signal& s, float cutoffHz);
// A high pass then a low pass.
void BandPass(Signal& s, float lowHz, float highHz);

// Adds `source` scaled by `gain` into `into` starting `atSeconds` in. `into` grows to fit unless `wrap`, in
// which case what runs past the end re-enters at the start: that is how loops stay seamless.
void MixInto(Signal& into, const Signal& source, float atSeconds, float gain = 1.0f, bool wrap = false);

// Scales the signal so its largest magnitude is `peak` (of full scale; quieter signals are never boosted
// beyond `maxGain`) and converts it to 16-bit samples.
Sound Render(const Signal& s, float peak = 0.8f, float maxGain = 8.0f);

// Small deterministic generator (xorshift) for scattering events; each sound owns one, so nothing is shared.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed == 0 ? 0x9e3779b9u : seed) {}
  uint32_t Next();
  // Uniform in [lo, hi).
  float Uniform(float lo, float hi);

 private:
  uint32_t state_;
};

// The frequency of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(int midiNote);

}  // namespace art
