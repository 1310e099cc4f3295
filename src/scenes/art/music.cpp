/*
 * Synthesises the looping menu tune from note tables, without any recorded audio. Small instrument
 * functions each render one note or drum hit as its own Signal, and MakeMenuMusic places these on
 * a shared mix by beat, scaled by a gain, then renders it to a Sound. The chord and bass tables
 * repeat every four bars, while the melody is written out once for the whole loop.
 */
#include "scenes/art/music.h"

#include <array>
#include <cmath>
#include <numbers>

#include "scenes/art/synth.h"

namespace art {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kBeat = 60.0f / 112.0f;
constexpr int kBars = 8;
// 8 bars of 4 beats at 112 beats a minute come to 32 * 0.5357 = 17.14 s. kMelody covers exactly
// these 32 beats and does not follow kBars, so change both together.
constexpr float kLength = kBars * 4 * kBeat;

// `beat` counts from the start of the loop, not of the bar, and `beats` is the length; both turn
// into seconds through kBeat.
struct Note {
  float beat;
  int midi;
  float beats;
};

// I - V - vi - IV in C, twice; the melody's last bar leads back into its first.
constexpr std::array<std::array<int, 3>, 4> kChords{{{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}}};
// Bass notes as MIDI numbers, paired by index with kChords, so both tables must keep the same
// order.
constexpr std::array<int, 4> kRoots{48, 43, 45, 41};

constexpr std::array<Note, 38> kMelody{{
    {0, 76, 1},        {1, 79, 0.5f},     {1.5f, 81, 0.5f},  {2, 79, 1},    {3, 76, 1},
    {4, 74, 1},        {5, 76, 0.5f},     {5.5f, 79, 0.5f},  {6, 74, 1.5f}, {7.5f, 71, 0.5f},
    {8, 72, 1},        {9, 76, 0.5f},     {9.5f, 81, 0.5f},  {10, 79, 1},   {11, 76, 1},
    {12, 77, 1},       {13, 76, 0.5f},    {13.5f, 74, 0.5f}, {14, 72, 2},   {16, 79, 1},
    {17, 76, 0.5f},    {17.5f, 79, 0.5f}, {18, 84, 1},       {19, 79, 1},   {20, 83, 1},
    {21, 81, 0.5f},    {21.5f, 79, 0.5f}, {22, 74, 2},       {24, 76, 1},   {25, 81, 0.5f},
    {25.5f, 84, 0.5f}, {26, 83, 1},       {27, 81, 1},       {28, 81, 1},   {29, 79, 0.5f},
    {29.5f, 77, 0.5f}, {30, 76, 1},       {31, 74, 1},
}};

Signal Lead(int midi, float beats) {
  const float hz = NoteHz(midi);
  const float len = beats * kBeat;
  // The 5 Hz vibrato fades in over the first third of a second to 0.4% of the pitch, so short
  // notes stay nearly straight.
  Signal s = Tone(Wave::kSquare, len, [=](float t) {
    return hz * (1.0f + 0.004f * std::min(1.0f, t * 3) * std::sin(kTwoPi * 5.0f * t));
  });
  for (float& v : s) v *= 0.5f;
  Signal body = Tone(Wave::kTriangle, len, hz, hz);
  MixInto(s, body, 0, 0.9f);
  LowPass(s, 3200);
  // The release is capped at 40% of the note, which leaves room for the attack on very short
  // notes.
  ApplyAdsr(s, {0.01f, 0.1f, 0.55f, std::min(0.1f, len * 0.4f)});
  return s;
}

Signal Pluck(int midi, float seconds) {
  Signal s = Tone(Wave::kTriangle, seconds, NoteHz(midi), NoteHz(midi));
  ApplyDecay(s, 0.002f, 0.09f);
  return s;
}

Signal Bass(int midi, float seconds) {
  const float hz = NoteHz(midi);
  Signal s = Tone(Wave::kSine, seconds, hz, hz);
  MixInto(s, Tone(Wave::kTriangle, seconds, hz * 2, hz * 2), 0, 0.25f);
  ApplyDecay(s, 0.004f, 0.16f);
  // End every bass note softly, so a note cut by the next never clicks.
  const size_t tail = std::min(s.size(), SamplesFor(0.02f));
  // Runs backwards from the last sample, which is multiplied by 0, up to nearly full level 20 ms
  // earlier.
  for (size_t i = 0; i < tail; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
  return s;
}

Signal Pad(const std::array<int, 3>& chord, float seconds) {
  Signal s = Silence(seconds);
  for (const int n : chord) {
    MixInto(s, Tone(Wave::kSaw, seconds, NoteHz(n), NoteHz(n)), 0, 0.3f);
    // The second saw is 0.3% sharp, so the pair beats slowly: at 440 Hz about 1.3 times a second.
    MixInto(s, Tone(Wave::kSaw, seconds, NoteHz(n) * 1.003f, NoteHz(n) * 1.003f), 0, 0.3f);
  }
  LowPass(s, 700);
  LowPass(s, 1200);
  ApplyAdsr(s, {0.35f, 0.3f, 0.8f, 0.45f});
  return s;
}

Signal KickDrum() {
  Signal s = Tone(Wave::kSine, 0.25f, 120, 45);
  ApplyDecay(s, 0.001f, 0.05f);
  return s;
}

Signal Snare(uint32_t seed) {
  Signal s = Noise(0.18f, seed);
  BandPass(s, 1200, 6000);
  ApplyDecay(s, 0.001f, 0.035f);
  Signal body = Tone(Wave::kTriangle, 0.1f, 220, 180);
  ApplyDecay(body, 0.001f, 0.02f);
  MixInto(s, body, 0, 0.5f);
  return s;
}

Signal Hat(uint32_t seed) {
  Signal s = Noise(0.05f, seed);
  HighPass(s, 7000);
  ApplyDecay(s, 0.0005f, 0.01f);
  return s;
}

}  // namespace

Sound MakeMenuMusic() {
  // Every note is rendered on its own and added with wrap-around, so tails that outlast the last bar sound
  // at the start of the loop, exactly as they would when it repeats.
  Signal mix = Silence(kLength);
  auto at = [](float beat) { return beat * kBeat; };
  uint32_t seed = 1;
  for (int bar = 0; bar < kBars; ++bar) {
    const auto& chord = kChords[static_cast<size_t>(bar % 4)];
    // The same index as the chord, so bars 4 to 7 replay the harmony of bars 0 to 3.
    const int root = kRoots[static_cast<size_t>(bar % 4)];
    const float b0 = static_cast<float>(bar * 4);
    MixInto(mix, Pad(chord, 4 * kBeat), at(b0), 0.05f, true);
    for (int beat = 0; beat < 4; ++beat) {
      const float b = b0 + static_cast<float>(beat);
      // Bass on the beat with an octave hop on the off-beat before beats 2 and 4.
      MixInto(mix, Bass(root, kBeat * 0.95f), at(b), 0.2f, true);
      if (beat % 2 == 1) MixInto(mix, Bass(root + 12, kBeat * 0.45f), at(b + 0.5f), 0.12f, true);
      for (const int n : chord) MixInto(mix, Pluck(n + 12, 0.3f), at(b + 0.5f), 0.07f, true);
      if (beat % 2 == 0) MixInto(mix, KickDrum(), at(b), 0.2f, true);
      // Each noise hit takes a fresh seed, so neighbouring hits differ while the tune comes out
      // the same on every run.
      if (beat % 2 == 1) MixInto(mix, Snare(seed++), at(b), 0.16f, true);
      MixInto(mix, Hat(seed++), at(b + 0.5f), 0.06f, true);
      MixInto(mix, Hat(seed++), at(b), 0.035f, true);
    }
  }
  for (const Note& n : kMelody) MixInto(mix, Lead(n.midi, n.beats), at(n.beat), 0.27f, true);
  return Render(mix, 0.7f);
}

}  // namespace art
