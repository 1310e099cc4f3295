#include "scenes/art/sound_library.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "scenes/art/music.h"
#include "scenes/art/synth.h"

namespace art {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// --- Building blocks -------------------------------------------------------------------------------

Signal Ping(Wave wave, float hz, float seconds, float halfLife, float attack = 0.002f) {
  Signal s = Tone(wave, seconds, hz, hz);
  ApplyDecay(s, attack, halfLife);
  return s;
}

// Inharmonic partials decaying at different speeds: the ring of a struck bar, bell or post.
Signal Struck(const std::vector<std::array<float, 3>>& partials, float seconds) {
  Signal out = Silence(seconds);
  for (const auto& [hz, gain, halfLife] : partials)
    MixInto(out, Ping(Wave::kSine, hz, seconds, halfLife), 0, gain);
  return out;
}

Signal Bell(float hz, float seconds) {
  return Struck(
      {{hz, 1.0f, 0.25f}, {hz * 2.0f, 0.35f, 0.12f}, {hz * 3.01f, 0.18f, 0.06f}, {hz * 4.2f, 0.08f, 0.03f}},
      seconds);
}

Signal NoiseBurst(float seconds, float lowHz, float highHz, float halfLife, uint32_t seed) {
  Signal s = Noise(seconds, seed);
  BandPass(s, lowHz, highHz);
  ApplyDecay(s, 0.0008f, halfLife);
  return s;
}

// A brassy note: a saw with a little vibrato, darkened by two low passes.
Signal Brass(float hz, float seconds, float vibrato = 0.006f) {
  Signal s = Tone(Wave::kSaw, seconds, [=](float t) {
    return hz * (1.0f + vibrato * std::min(1.0f, t * 4) * std::sin(kTwoPi * 5.5f * t));
  });
  MixInto(s, Tone(Wave::kSaw, seconds, hz * 1.004f, hz * 1.004f), 0, 0.6f);
  LowPass(s, hz * 5);
  LowPass(s, hz * 8);
  ApplyAdsr(s, {0.03f, 0.1f, 0.75f, std::min(0.15f, seconds * 0.4f)});
  return s;
}

// A soft square lead for jingles.
Signal Chip(float hz, float seconds, float halfLife) {
  Signal s = Tone(Wave::kSquare, seconds, hz, hz);
  MixInto(s, Tone(Wave::kTriangle, seconds, hz, hz), 0, 0.8f);
  LowPass(s, 4500);
  ApplyDecay(s, 0.003f, halfLife);
  return s;
}

// Everything `seconds` long gets a few milliseconds of fade at the end so no clip stops on a click.
void FadeTail(Signal& s, float seconds = 0.01f) {
  const size_t n = std::min(s.size(), SamplesFor(seconds));
  for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// A loop of `seconds` from a longer signal: the part after the loop is cross-faded into its start (equal
// power, for noise), so the last sample leads straight into the first.
Signal MakeLoop(const Signal& longer, float seconds, float crossfade) {
  const size_t n = SamplesFor(seconds), f = SamplesFor(crossfade);
  Signal out(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(n));
  for (size_t i = 0; i < f; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(f);
    out[i] = out[i] * std::sqrt(t) + longer[n + i] * std::sqrt(1.0f - t);
  }
  return out;
}

// --- The sounds --------------------------------------------------------------------------------------

Sound Click() {
  Signal s = Tone(Wave::kSine, 0.05f, 2300, 1300);
  ApplyDecay(s, 0.0005f, 0.006f);
  MixInto(s, NoiseBurst(0.01f, 2000, 9000, 0.0015f, 3), 0, 0.5f);
  FadeTail(s, 0.005f);
  return Render(s, 0.55f);
}

Sound Kick() {
  Signal s = Tone(Wave::kSine, 0.22f, 150, 45);
  ApplyDecay(s, 0.002f, 0.045f);
  Signal slap = NoiseBurst(0.03f, 200, 3000, 0.004f, 7);
  MixInto(s, slap, 0, 0.5f);
  FadeTail(s);
  return Render(s, 0.9f);
}

// A disc hitting the post or another disc: a hard, short, slightly metallic knock.
Sound HitPost() {
  Signal s =
      Struck({{690, 1.0f, 0.07f}, {1730, 0.55f, 0.04f}, {2980, 0.3f, 0.02f}, {4410, 0.15f, 0.012f}}, 0.35f);
  MixInto(s, NoiseBurst(0.02f, 1500, 8000, 0.003f, 11), 0, 0.6f);
  FadeTail(s);
  return Render(s, 0.75f);
}

// The card game's knock: hollow wood rather than metal.
Sound WoodKnock() {
  Signal s = Struck({{310, 1.0f, 0.05f}, {780, 0.5f, 0.03f}, {1460, 0.2f, 0.015f}}, 0.28f);
  LowPass(s, 3000);
  MixInto(s, NoiseBurst(0.015f, 300, 2500, 0.003f, 13), 0, 0.5f);
  FadeTail(s);
  return Render(s, 0.75f);
}

// A referee's pea whistle: a high tone warbled by the pea (`trillHz`), over breath noise.
Signal WhistleBlast(float seconds, float hz, float trillHz, uint32_t seed) {
  Signal s = Tone(Wave::kSine, seconds, [=](float t) {
    return hz * (1.0f + 0.045f * std::sin(kTwoPi * trillHz * t)) *
           (1.0f - 0.03f * std::max(0.0f, t - seconds + 0.2f));
  });
  // The pea also chops the level; a touch of the second harmonic gives the shrill edge.
  ApplyGain(s, [=](float t) { return 0.72f + 0.28f * std::sin(kTwoPi * trillHz * t); });
  MixInto(s, Tone(Wave::kSine, seconds, hz * 2, hz * 2), 0, 0.12f);
  Signal breath = Noise(seconds, seed);
  BandPass(breath, 2500, 7000);
  MixInto(s, breath, 0, 0.25f);
  ApplyAdsr(s, {0.025f, 0.05f, 0.85f, 0.07f});
  return s;
}

Sound Whistle() {
  Signal s = WhistleBlast(0.22f, 2850, 32, 17);
  MixInto(s, WhistleBlast(0.75f, 2850, 32, 18), 0.32f);
  return Render(s, 0.7f);
}

Sound WhistleSlow() {
  Signal s = WhistleBlast(1.4f, 2700, 14, 19);
  return Render(s, 0.7f);
}

// Filtered noise shaped like many voices: two bands moving against each other read as a crowd, not hiss.
Signal CrowdBed(float seconds, uint32_t seed) {
  Signal low = Noise(seconds, seed);
  BandPass(low, 250, 900);
  BandPass(low, 250, 900);
  Signal high = Noise(seconds, seed + 1);
  BandPass(high, 900, 2600);
  BandPass(high, 900, 2600);
  ApplyGain(high, [](float t) {
    return 0.55f + 0.25f * std::sin(kTwoPi * 0.7f * t) + 0.15f * std::sin(kTwoPi * 1.9f * t);
  });
  MixInto(low, high, 0, 0.9f);
  // Single shouts rising out of the bed.
  Random rng(seed + 2);
  for (int i = 0; i < static_cast<int>(seconds * 6); ++i) {
    const float at = rng.Uniform(0, seconds);
    const float len = rng.Uniform(0.2f, 0.5f);
    const float hz = rng.Uniform(180, 420);
    Signal voice = Tone(Wave::kSaw, len, [=](float t) { return hz * (1.0f + 0.25f * t / len); });
    BandPass(voice, 300, 1800);
    ApplyAdsr(voice, {len * 0.3f, 0.05f, 0.7f, len * 0.5f});
    MixInto(low, voice, at, rng.Uniform(0.05f, 0.12f));
  }
  low.resize(SamplesFor(seconds));
  return low;
}

Sound Crowd() {
  constexpr float kLoop = 4.0f, kFade = 0.5f;
  return Render(MakeLoop(CrowdBed(kLoop + kFade, 23), kLoop, kFade), 0.45f);
}

Sound Goaled() {
  // The crowd rises into a roar and fades, with a short brass fanfare on top.
  Signal s = CrowdBed(2.8f, 29);
  Scale(s, 1.6f);
  ApplyGain(s, [](float t) {
    const float rise = std::min(1.0f, t / 0.35f);
    return rise * rise * (t < 1.8f ? 1.0f : std::max(0.0f, 1.0f - (t - 1.8f) / 1.0f));
  });
  const std::array<int, 4> notes{67, 72, 76, 79};
  for (size_t i = 0; i < notes.size(); ++i) {
    const float at = 0.05f + 0.11f * static_cast<float>(i);
    const float len = i + 1 == notes.size() ? 0.9f : 0.13f;
    MixInto(s, Brass(NoteHz(notes[i]), len), at, 0.35f);
  }
  for (const int n : {72, 76}) MixInto(s, Brass(NoteHz(n), 0.9f), 0.38f, 0.22f);
  FadeTail(s);
  return Render(s, 0.85f);
}

Sound Clap() {
  constexpr float kSeconds = 2.2f;
  Signal s = Silence(kSeconds + 0.1f);
  Random rng(31);
  // Forty-five people clapping at their own pace; each clap a burst of band-passed noise.
  for (int person = 0; person < 45; ++person) {
    const float rate = rng.Uniform(3.2f, 5.0f);
    float t = rng.Uniform(0.0f, 0.3f);
    const float level = rng.Uniform(0.4f, 1.0f);
    const float tone = rng.Uniform(900, 1800);
    while (t < kSeconds) {
      Signal clap = Noise(0.03f, rng.Next());
      BandPass(clap, tone, tone * 4);
      ApplyDecay(clap, 0.0005f, rng.Uniform(0.004f, 0.008f));
      MixInto(s, clap, t, level);
      t += 1.0f / rate * rng.Uniform(0.85f, 1.15f);
    }
  }
  // The room: a soft wash under the claps fills the gaps between them.
  Signal room = Noise(kSeconds + 0.1f, 32);
  BandPass(room, 600, 4000);
  MixInto(s, room, 0, 0.12f);
  s.resize(SamplesFor(kSeconds));
  ApplyGain(s, [](float t) { return std::min(1.0f, t / 0.25f) * std::min(1.0f, (kSeconds - t) / 0.7f); });
  return Render(s, 0.7f);
}

Sound Freeze() {
  constexpr float kSeconds = 1.3f;
  Signal s = Silence(kSeconds);
  // A cold whoosh: high noise swelling and fading.
  Signal air = Noise(kSeconds, 37);
  BandPass(air, 3500, 9000);
  ApplyAdsr(air, {0.15f, 0.2f, 0.5f, 0.8f});
  MixInto(s, air, 0, 0.35f);
  // Glassy chimes falling through a bright pentatonic scale.
  const std::array<int, 8> notes{100, 98, 95, 93, 91, 88, 86, 83};
  for (size_t i = 0; i < notes.size(); ++i) {
    Signal chime = Bell(NoteHz(notes[i]), 0.6f);
    MixInto(s, chime, 0.04f + 0.075f * static_cast<float>(i), 0.35f);
  }
  // And the ice setting with a low crack.
  MixInto(s, NoiseBurst(0.12f, 150, 1500, 0.02f, 41), 0.62f, 0.8f);
  s.resize(SamplesFor(kSeconds));
  FadeTail(s, 0.1f);
  return Render(s, 0.7f);
}

Sound Chat() {
  Signal s = Silence(0.25f);
  MixInto(s, Tone(Wave::kSine, 0.08f, 700, 1000), 0);
  MixInto(s, Tone(Wave::kSine, 0.14f, 1050, 1500), 0.085f);
  // Each blip as a bubble: quick swell, quick fall.
  ApplyGain(s, [](float t) {
    const float u = t < 0.085f ? t / 0.08f : (t - 0.085f) / 0.14f;
    return u < 1 ? std::sin(std::numbers::pi_v<float> * std::min(1.0f, u)) : 0.0f;
  });
  return Render(s, 0.6f);
}

Sound PlayerTurn() {
  Signal s = Silence(0.9f);
  MixInto(s, Bell(NoteHz(76), 0.6f), 0);
  MixInto(s, Bell(NoteHz(83), 0.75f), 0.13f);
  s.resize(SamplesFor(0.9f));
  FadeTail(s, 0.05f);
  return Render(s, 0.6f);
}

Sound PointScored() {
  Signal s = Silence(0.8f);
  const std::array<int, 4> notes{84, 88, 91, 96};
  for (size_t i = 0; i < notes.size(); ++i) {
    MixInto(s, Chip(NoteHz(notes[i]), i + 1 == notes.size() ? 0.5f : 0.12f, 0.08f),
            0.07f * static_cast<float>(i), 0.5f);
    MixInto(s, Bell(NoteHz(notes[i]), 0.4f), 0.07f * static_cast<float>(i), 0.3f);
  }
  s.resize(SamplesFor(0.8f));
  FadeTail(s, 0.05f);
  return Render(s, 0.65f);
}

Sound Foul() {
  Signal s = Silence(0.6f);
  for (const float at : {0.0f, 0.3f}) {
    Signal buzz = Tone(Wave::kSquare, 0.24f, 150, 140);
    MixInto(buzz, Tone(Wave::kSaw, 0.24f, 153, 142), 0, 0.7f);
    LowPass(buzz, 1400);
    ApplyAdsr(buzz, {0.005f, 0.02f, 0.9f, 0.03f});
    MixInto(s, buzz, at);
  }
  return Render(s, 0.6f);
}

// A clock: tick on the second, a lower tock on the half second; one second long so it loops in time.
Sound Tick() {
  Signal s = Silence(1.0f);
  auto knock = [](float hz, uint32_t seed) {
    Signal k = Struck({{hz, 1.0f, 0.008f}, {hz * 2.3f, 0.4f, 0.005f}}, 0.06f);
    MixInto(k, NoiseBurst(0.01f, 2000, 8000, 0.0015f, seed), 0, 0.4f);
    ApplyGain(k, [](float t) { return std::min(1.0f, t / 0.0008f); });
    return k;
  };
  MixInto(s, knock(1900, 43), 0);
  MixInto(s, knock(1350, 44), 0.5f, 0.8f);
  return Render(s, 0.5f);
}

Sound PlayerLeft() {
  Signal s = Silence(0.8f);
  auto note = [](float from, float to, float len) {
    Signal n = Tone(Wave::kTriangle, len, from, to);
    MixInto(n, Tone(Wave::kSine, len, from / 2, to / 2), 0, 0.5f);
    ApplyAdsr(n, {0.01f, 0.08f, 0.7f, 0.12f});
    return n;
  };
  MixInto(s, note(NoteHz(67), NoteHz(67), 0.25f), 0);
  MixInto(s, note(NoteHz(62), NoteHz(58), 0.5f), 0.27f);
  s.resize(SamplesFor(0.8f));
  return Render(s, 0.65f);
}

Sound GameOver() {
  Signal s = Silence(2.0f);
  const std::array<int, 4> run{67, 72, 76, 79};
  for (size_t i = 0; i < run.size(); ++i)
    MixInto(s, Brass(NoteHz(run[i]), 0.16f), 0.13f * static_cast<float>(i), 0.4f);
  for (const int n : {72, 76, 79, 84}) MixInto(s, Brass(NoteHz(n), 1.2f, 0.01f), 0.55f, 0.3f);
  // A drum under the final chord.
  Signal drum = Tone(Wave::kSine, 0.5f, 110, 55);
  ApplyDecay(drum, 0.002f, 0.12f);
  MixInto(s, drum, 0.55f, 0.6f);
  s.resize(SamplesFor(2.0f));
  FadeTail(s, 0.05f);
  return Render(s, 0.8f);
}

Sound Win() {
  Signal s = Silence(1.5f);
  const std::array<int, 7> notes{72, 76, 79, 84, 88, 91, 96};
  for (size_t i = 0; i < notes.size(); ++i) {
    const float at = 0.055f * static_cast<float>(i);
    MixInto(s, Chip(NoteHz(notes[i]), 0.3f, i + 1 == notes.size() ? 0.2f : 0.05f), at, 0.4f);
  }
  Random rng(47);
  for (int i = 0; i < 6; ++i) {
    MixInto(s, Bell(NoteHz(96 + static_cast<int>(rng.Uniform(0, 12))), 0.5f),
            0.4f + 0.1f * static_cast<float>(i), 0.18f);
  }
  s.resize(SamplesFor(1.5f));
  FadeTail(s, 0.1f);
  return Render(s, 0.7f);
}

// The coin sound everyone knows: two quick rising square notes, the second ringing out.
Sound CoinCollect() {
  Signal s = Silence(0.5f);
  MixInto(s, Chip(NoteHz(83), 0.075f, 0.5f), 0, 0.5f);
  MixInto(s, Chip(NoteHz(88), 0.42f, 0.09f), 0.075f, 0.5f);
  s.resize(SamplesFor(0.5f));
  FadeTail(s, 0.03f);
  return Render(s, 0.6f);
}

// A puck sliding over the board: a swell of band-passed noise with a faint rumble.
Sound StrikerDrag() {
  constexpr float kSeconds = 0.45f;
  Signal s = Noise(kSeconds, 53);
  BandPass(s, 500, 2500);
  Signal rumble = Noise(kSeconds, 54);
  LowPass(rumble, 180);
  LowPass(rumble, 180);
  MixInto(s, rumble, 0, 3.0f);
  ApplyGain(s, [](float t) {
    return std::sin(std::numbers::pi_v<float> * t / kSeconds) * (0.85f + 0.15f * std::sin(kTwoPi * 23 * t));
  });
  return Render(s, 0.55f);
}

// A card slapped onto the table.
Sound CardHit() {
  Signal s = NoiseBurst(0.12f, 1200, 6500, 0.012f, 59);
  Signal thud = Tone(Wave::kSine, 0.08f, 190, 120);
  ApplyDecay(thud, 0.001f, 0.015f);
  MixInto(s, thud, 0, 0.6f);
  FadeTail(s);
  return Render(s, 0.7f);
}

// The sad trombone: three falling notes and a long wobbling last one.
Sound Lost() {
  Signal s = Silence(2.1f);
  const std::array<int, 4> notes{55, 54, 53, 52};
  for (size_t i = 0; i < notes.size(); ++i) {
    const bool last = i + 1 == notes.size();
    const float len = last ? 1.0f : 0.34f;
    const float hz = NoteHz(notes[i]);
    Signal n = Tone(Wave::kSaw, len, [=](float t) {
      return hz * (1.0f - 0.012f * t / len) *
             (last ? 1.0f + 0.02f * std::sin(kTwoPi * 6 * t) * std::min(1.0f, t * 3) : 1.0f);
    });
    LowPass(n, 900);
    LowPass(n, 1600);
    ApplyAdsr(n, {0.04f, 0.1f, 0.8f, last ? 0.35f : 0.06f});
    MixInto(s, n, 0.36f * static_cast<float>(i));
  }
  s.resize(SamplesFor(2.1f));
  return Render(s, 0.75f);
}

struct Entry {
  std::string_view name;
  Sound (*make)();
  bool loop;
};

Sound Background() {
  return MakeMenuMusic();
}

// Names as the game's sound table spells them ("hit_piller" and "hit_pillar" are two different sounds).
constexpr std::array<Entry, 23> kSounds{{
    {"click", Click, false},
    {"background", Background, true},
    {"kick", Kick, false},
    {"hit_piller", HitPost, false},
    {"whistle", Whistle, false},
    {"whistle_slow", WhistleSlow, false},
    {"goaled", Goaled, false},
    {"crowd", Crowd, true},
    {"clap", Clap, false},
    {"freeze", Freeze, false},
    {"chat", Chat, false},
    {"player_turn", PlayerTurn, false},
    {"point_scored", PointScored, false},
    {"foul", Foul, false},
    {"tick", Tick, true},
    {"player_left", PlayerLeft, false},
    {"gameover", GameOver, false},
    {"win", Win, false},
    {"coin_collect", CoinCollect, false},
    {"striker_drag", StrikerDrag, false},
    {"hit", CardHit, false},
    {"hit_pillar", WoodKnock, false},
    {"lost", Lost, false},
}};

constexpr std::array<std::string_view, kSounds.size()> kNames = [] {
  std::array<std::string_view, kSounds.size()> names{};
  for (size_t i = 0; i < kSounds.size(); ++i) names[i] = kSounds[i].name;
  return names;
}();

const Entry* Find(std::string_view name) {
  const auto it =
      std::find_if(kSounds.begin(), kSounds.end(), [&](const Entry& e) { return e.name == name; });
  return it == kSounds.end() ? nullptr : &*it;
}

}  // namespace

std::span<const std::string_view> SoundNames() {
  return kNames;
}

std::optional<Sound> MakeSound(std::string_view name) {
  const Entry* e = Find(name);
  if (e == nullptr) return std::nullopt;
  return e->make();
}

bool IsSeamlessLoop(std::string_view name) {
  const Entry* e = Find(name);
  return e != nullptr && e->loop;
}

}  // namespace art
