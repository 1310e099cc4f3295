// Sound timing on the device clock, with and without a real mixer behind it.
//
// Every behaviour runs twice: on the null backend (headless) and on SDL_mixer over SDL's dummy audio
// driver (the fixture selects it). The mixer plays on the wall clock, which in these tests lags far
// behind the manual device clock, so the Mix_Playing checks show that the output follows the device
// clock rather than the other way round.
#include "platform/audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/internal/pcm_conversion.h"
#include "platform/engine.h"

namespace {

using engine::Audio;
using engine::AudioBackend;
using engine::AudioClip;
using engine::AudioOptions;
using engine::AudioSource;
using engine::Device;
using engine::GameObject;
using engine::Ref;
using Names = std::vector<std::string>;

// A tone rather than silence, so that resampling has something to move.
std::shared_ptr<const AudioClip> Tone(std::string name, double seconds, int rate = 44100, int channels = 1) {
  // Rounded to the nearest frame, so a product that falls just below a whole number does not lose
  // one.
  const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Samples are interleaved, so dividing by the channel count gives all channels of a frame the
    // same time.
    const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
    // A 440 Hz sine with a peak of 8000 has an RMS of about 5657, the level the conversion test at
    // the end relies on.
    samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * t));
  }
  return AudioClip::Create(std::move(name), rate, channels, std::move(samples));
}

// Tests never sound through a real sound card, and the mixer case must not depend on one existing.
bool UseDummyAudioDriver() {
  // Takes effect only if it is set before SDL opens its audio, so it has to run ahead of any Audio
  // that wants the mixer.
  return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0;
}

class AudioTest : public testing::TestWithParam<AudioBackend> {
 protected:
  AudioTest()
      : dummyDriver_(UseDummyAudioDriver()),
        audio_(device_.AddSubsystem(
            std::make_unique<Audio>(device_, AudioOptions{.headless = GetParam() == AudioBackend::kNull}))),
        source_(device_.CreateGameObject("speaker").AddComponent<AudioSource>()) {}

  void SetUp() override {
    ASSERT_TRUE(dummyDriver_);
    // Without this check a mixer that failed to open would leave the mixer cases running on the
    // null backend and passing without testing any output.
    ASSERT_EQ(audio_.backend(), GetParam()) << "SDL_mixer should open on SDL's dummy audio driver";
  }

  bool mixer() const { return GetParam() == AudioBackend::kMixer; }
  // Channels SDL_mixer is playing, paused ones included.
  static int Heard() { return Mix_Playing(-1); }

  // Members are initialised in the order they are declared, so this one comes first to have the
  // driver chosen before audio_ opens it.
  bool dummyDriver_;
  Device device_;
  // This and source_ refer to objects the device owns, so device_ is declared ahead of them.
  Audio& audio_;
  AudioSource& source_;
};

// The expected time is the two-second clip divided by the pitch.
struct PitchCase {
  float pitch;
  double expectedSeconds;
};

TEST_P(AudioTest, ClipPlaysForItsLengthOverPitchThenStops) {
  const auto clip = Tone("click", 2.0);
  for (const PitchCase c : {PitchCase{1.0f, 2.0}, PitchCase{2.0f, 1.0}, PitchCase{0.5f, 4.0}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
    source_.clip = clip;
    source_.pitch = c.pitch;
    source_.Play();
    EXPECT_TRUE(source_.isPlaying());

    // Stops 0.05 s short of the end, and the later step of 0.1 s lands 0.05 s past it, so the end
    // is pinned from both sides.
    device_.Advance(c.expectedSeconds - 0.05);
    EXPECT_TRUE(source_.isPlaying());
    // The position runs at the pitch: at pitch 2, 0.95 s on the device is 1.9 s into the clip.
    EXPECT_NEAR(source_.time(), (c.expectedSeconds - 0.05) * c.pitch, 1e-6) << "seconds into the clip";
    if (mixer()) {
      EXPECT_EQ(Heard(), 1);
    }

    device_.Advance(0.1);
    EXPECT_FALSE(source_.isPlaying());
    EXPECT_EQ(source_.time(), 0);
    if (mixer()) {
      EXPECT_EQ(Heard(), 0) << "the device clock ends the output, not the wall clock";
    }
  }
  EXPECT_EQ(audio_.TakeStartedSounds(), (Names{"click", "click", "click"}));
}

TEST_P(AudioTest, LoopingClipPlaysUntilStopped) {
  source_.clip = Tone("background", 0.5);
  source_.loop = true;
  source_.Play();
  // 10.25 s is twenty passes of the half-second clip and 0.25 s of the next.
  device_.Advance(10.25);
  EXPECT_TRUE(source_.isPlaying());
  EXPECT_NEAR(source_.time(), 0.25, 1e-6) << "the position wraps at the clip's end";
  if (mixer()) {
    EXPECT_EQ(Heard(), 1);
  }

  source_.Stop();
  EXPECT_FALSE(source_.isPlaying());
  if (mixer()) {
    EXPECT_EQ(Heard(), 0);
  }
  EXPECT_EQ(audio_.TakeStartedSounds(), Names{"background"}) << "a loop is one start";
}

TEST_P(AudioTest, PlayOnAPlayingSourceRestartsItAndRecordsEachStart) {
  source_.clip = Tone("whistle", 1.0);
  source_.Play();
  device_.Advance(0.6);
  source_.Play();
  // 1.2 s have passed since the first Play, so without the restart the one-second clip would
  // already have ended.
  device_.Advance(0.6);
  EXPECT_TRUE(source_.isPlaying()) << "restarted at 0.6 s, so it runs to 1.6 s";
  EXPECT_NEAR(source_.time(), 0.6, 1e-6);
  if (mixer()) {
    EXPECT_EQ(Heard(), 1) << "the restart replaces the first voice";
  }

  EXPECT_EQ(audio_.TakeStartedSounds(), (Names{"whistle", "whistle"}));
  EXPECT_EQ(audio_.TakeStartedSounds(), Names{}) << "a read empties the record";

  // Reaches 1.7 s in all, past the restarted clip's end at 1.6 s.
  device_.Advance(0.5);
  EXPECT_FALSE(source_.isPlaying());
}

TEST_P(AudioTest, OneShotsOverlapTheClipAndAreRecordedInOrder) {
  source_.clip = Tone("crowd", 1.0);
  const auto kick = Tone("kick", 2.0);
  source_.PlayOneShot(kick, 0.5f);
  source_.Play();
  source_.PlayOneShot(kick);
  source_.Play();  // restarts the clip, leaves both kicks alone
  if (mixer()) {
    // Two kicks and one crowd: the second Play replaced the first crowd voice instead of adding a
    // fourth.
    EXPECT_EQ(Heard(), 3);
  }

  // At 1.5 s the one-second crowd is over but the two-second kicks are not. At 2.1 s the kicks
  // have ended too.
  device_.Advance(1.5);
  EXPECT_TRUE(source_.isPlaying()) << "the kicks still play after the clip ended";
  EXPECT_EQ(source_.time(), 0) << "time follows the clip, not the one-shots";
  if (mixer()) {
    EXPECT_EQ(Heard(), 2);
  }
  device_.Advance(0.6);
  EXPECT_FALSE(source_.isPlaying());
  EXPECT_EQ(audio_.TakeStartedSounds(), (Names{"kick", "crowd", "kick", "crowd"}));

  source_.PlayOneShot(kick);
  source_.Stop();
  EXPECT_FALSE(source_.isPlaying()) << "Stop cuts off one-shots too";
  if (mixer()) {
    EXPECT_EQ(Heard(), 0);
  }
}

TEST_P(AudioTest, PauseHoldsThePositionAndPlayResumes) {
  source_.clip = Tone("tick", 1.0);
  source_.Play();
  device_.Advance(0.4);
  source_.Pause();
  device_.Advance(5);
  EXPECT_FALSE(source_.isPlaying());
  EXPECT_NEAR(source_.time(), 0.4, 1e-6);
  if (mixer()) {
    // The channel is paused and not released, so the mixer can carry on from the same place.
    EXPECT_EQ(Mix_Paused(-1), 1);
  }

  source_.Play();  // resumes, as the engine the game was written against does
  // Adds up to 0.95 s of playing time, and the next step to 1.05 s. The five seconds spent paused
  // count for nothing.
  device_.Advance(0.55);
  EXPECT_TRUE(source_.isPlaying());
  device_.Advance(0.1);
  EXPECT_FALSE(source_.isPlaying()) << "0.4 s before the pause and 0.6 s after make the clip's second";
  EXPECT_EQ(audio_.TakeStartedSounds(), Names{"tick"}) << "a resume is not a new start";
}

TEST_P(AudioTest, DeactivatingOrDisablingStopsAndBlocksPlay) {
  source_.clip = Tone("tick", 1.0);
  // A loop never ends by itself, so any silence below comes from switching the source off.
  source_.loop = true;
  for (const bool deactivate : {true, false}) {
    SCOPED_TRACE(deactivate ? "object deactivated" : "source disabled");
    source_.Play();
    if (deactivate) {
      source_.gameObject().SetActive(false);
    } else {
      source_.enabled = false;
    }
    // The source reports the stop at once, while the mixer's output is checked after some device
    // time has passed.
    EXPECT_FALSE(source_.isPlaying());
    device_.Advance(0.1);
    if (mixer()) {
      EXPECT_EQ(Heard(), 0);
    }

    source_.Play();
    EXPECT_FALSE(source_.isPlaying()) << "a disabled source cannot start";
    // Both switches are put back whichever one was used, so the second round starts from a working
    // source.
    source_.gameObject().SetActive(true);
    source_.enabled = true;
    EXPECT_FALSE(source_.isPlaying()) << "stopped, not paused";
  }
  // Four calls to Play leave two names, because a blocked call is not recorded.
  EXPECT_EQ(audio_.TakeStartedSounds(), (Names{"tick", "tick"}));
}

TEST_P(AudioTest, SceneLoadStopsSceneSoundsAndALoopOnASurvivorPlaysOn) {
  GameObject& manager = device_.CreateGameObject("AudioManager");
  device_.DontDestroyOnLoad(manager);
  AudioSource& music = manager.AddComponent<AudioSource>();
  music.clip = Tone("background", 0.5);
  music.loop = true;
  music.Play();
  // Ten seconds long, so its silence three seconds after the load cannot be the clip running out.
  source_.clip = Tone("crowd", 10);
  source_.Play();
  // A Ref turns false once its object is destroyed. The plain source_ reference would dangle after
  // the load, so it is not used again in this test.
  Ref<AudioSource> sceneSound(source_);
  if (mixer()) {
    EXPECT_EQ(Heard(), 2);
  }

  device_.catalog().RegisterScene("next", [](Device&) {});
  ASSERT_TRUE(device_.LoadScene("next"));
  device_.Advance(3);
  EXPECT_FALSE(sceneSound) << "the scene's own speaker was destroyed with it";
  EXPECT_TRUE(music.isPlaying());
  if (mixer()) {
    EXPECT_EQ(Heard(), 1) << "only the surviving loop is heard";
  }

  device_.Destroy(manager);
  // The silence is checked after a frame has passed since the request to destroy the manager.
  device_.Tick(0.01);
  if (mixer()) {
    EXPECT_EQ(Heard(), 0) << "a destroyed source stops";
  }
}

TEST_P(AudioTest, TwoDevicesKeepSeparateRecordsAndClocks) {
  Device other;
  Audio& otherAudio = other.AddSubsystem(
      std::make_unique<Audio>(other, AudioOptions{.headless = GetParam() == AudioBackend::kNull}));
  // Holds in the mixer case too: the fixture's device opened SDL_mixer first, so the second falls
  // back to the null backend though it did not ask to be headless.
  EXPECT_EQ(otherAudio.backend(), AudioBackend::kNull) << "only one device of a process owns SDL_mixer";
  AudioSource& otherSource = other.CreateGameObject("speaker").AddComponent<AudioSource>();

  source_.clip = Tone("goaled", 1.0);
  otherSource.clip = Tone("foul", 1.0);
  source_.Play();
  otherSource.Play();
  otherSource.PlayOneShot(Tone("chat", 0.2));

  // Only the first device's time moves. Its one-second clip ends while the equally long one on the
  // other device has not advanced at all.
  device_.Advance(1.5);
  EXPECT_FALSE(source_.isPlaying());
  EXPECT_TRUE(otherSource.isPlaying()) << "the other device's clock has not moved";
  EXPECT_EQ(audio_.TakeStartedSounds(), Names{"goaled"});
  EXPECT_EQ(otherAudio.TakeStartedSounds(), (Names{"foul", "chat"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, AudioTest, testing::Values(AudioBackend::kNull, AudioBackend::kMixer),
                         [](const testing::TestParamInfo<AudioBackend>& param) {
                           // Gives the two runs readable suffixes in place of index numbers.
                           return param.param == AudioBackend::kNull ? "Null" : "Mixer";
                         });

TEST(AudioWithoutSubsystem, SoundsAreStillTimed) {
  // Test rigs of other kinds build scenes with speakers but no Audio; the rules must still hold.
  Device device;
  AudioSource& source = device.CreateGameObject("speaker").AddComponent<AudioSource>();
  source.clip = Tone("hit", 0.5);
  source.Play();
  device.Advance(0.45);
  EXPECT_TRUE(source.isPlaying());
  device.Advance(0.1);
  EXPECT_FALSE(source.isPlaying());
}

TEST(AudioPlayOnAwake, StartsWhenTheSceneWakes) {
  Device device;
  Audio& audio = device.AddSubsystem(std::make_unique<Audio>(device, AudioOptions{.headless = true}));
  // The scene function captures this by reference, so it has to be alive when LoadScene runs that
  // function.
  const auto clip = Tone("clap", 1.0);
  device.catalog().RegisterScene("stands", [&](Device& d) {
    for (const bool onAwake : {true, false}) {
      AudioSource& s = d.CreateGameObject(onAwake ? "loud" : "quiet").AddComponent<AudioSource>();
      s.clip = clip;
      // Set after the component was added, so the choice to play must be made once the scene has
      // been built and not inside AddComponent.
      s.playOnAwake = onAwake;
    }
  });
  ASSERT_TRUE(device.LoadScene("stands"));
  device.Tick(0.01);
  EXPECT_TRUE(device.Find("loud")->GetComponent<AudioSource>()->isPlaying());
  EXPECT_FALSE(device.Find("quiet")->GetComponent<AudioSource>()->isPlaying());
  // One name only: the quiet source had the same clip but left no start behind.
  EXPECT_EQ(audio.TakeStartedSounds(), Names{"clap"});
}

// Stands in for standard error while it lives: what the process writes there goes to a file instead.
class CapturedStderr {
 public:
  // The real descriptor is duplicated before it is replaced, or there would be no way back. The
  // flush comes before the switch so that text already buffered goes to the real standard error
  // and not into the file.
  CapturedStderr() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~CapturedStderr() {
    // Standard error has to point back to its own place before the file it was sent to is closed.
    Restore();
    std::fclose(file_);
  }
  // A copy would put back and close the same descriptor a second time.
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  std::string Take() {
    // Ends the capture before reading, which also flushes the last buffered text into the file.
    // Whatever is written after this goes to the real standard error again.
    Restore();
    std::string text;
    std::rewind(file_);
    // The character is held as an int so that a byte of 0xFF is not mistaken for the end of the
    // file.
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  void Restore() {
    // A negative value marks the capture as already ended, so the destructor does nothing more
    // after Take.
    if (saved_ < 0) return;
    // Flushed while the descriptor still leads to the file. After the switch, the buffered text
    // would go to the real standard error.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

TEST(AudioDevice, OpeningTheSystemOutputLeavesOneLineOfOurOwn) {
  // On a machine without a sound card the system driver fails to open; its library must not fill the
  // terminal with its own errors before the game's line. With a card the output opens, just as quietly.
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "alsa", 1), 0);
  // The game's own log goes to this string and not to standard error, which is why the captured
  // text can be required to be empty.
  std::ostringstream logged;
  std::string written;
  {
    CapturedStderr captured;
    {
      engine::DeviceOptions options;
      options.logger =
          engine::Logger::CreateWithSink("device", std::make_shared<spdlog::sinks::ostream_sink_st>(logged));
      Device device(std::move(options));
      device.AddSubsystem(std::make_unique<Audio>(device, AudioOptions{.headless = false}));
    }
    // Taken after the inner block has destroyed the device, so messages from closing the sound
    // output are caught as well as those from opening it.
    written = captured.Take();
  }
  // The driver choice is shared by the whole process, so the dummy one is put back for tests that
  // run later.
  ASSERT_TRUE(UseDummyAudioDriver());
  EXPECT_EQ(written, "") << "the sound library wrote to standard error";
  EXPECT_NE(logged.str().find("audio: "), std::string::npos) << "the game says what became of the sound";
}

struct ConversionCase {
  double pitch;
  int channels;
};

TEST(AudioConversion, ResampledChunkLastsTheClipLengthOverPitch) {
  // What the mixer hears must match what the device clock grants, or a pitched sound would be cut
  // off early or fall silent before isPlaying turns false.
  const engine::internal::PcmFormat device{AUDIO_S16SYS, 2, 48000};
  for (const ConversionCase c :
       {ConversionCase{1.0, 1}, ConversionCase{2.0, 1}, ConversionCase{0.5, 2}, ConversionCase{1.25, 2}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", " << c.channels << " channel(s)");
    const auto clip = Tone("x", 1.0, 44100, c.channels);
    const auto pcm = engine::internal::ConvertClip(*clip, c.pitch, device);
    ASSERT_TRUE(pcm) << SDL_GetError();
    // Half a frame at the end would leave the two channels out of step.
    ASSERT_EQ(pcm->size() % static_cast<std::size_t>(device.frameBytes()), 0u);
    // At pitch 1.25 the one-second clip should come to 0.8 s: 38,400 frames of four bytes, or
    // 153,600 bytes.
    const double heardSeconds = static_cast<double>(pcm->size() / device.frameBytes()) / device.frequency;
    EXPECT_NEAR(heardSeconds, clip->length() / c.pitch, 0.001);

    // The clip's own end is heard, not silence: SDL's resampler holds back its last input frames.
    const auto* out = reinterpret_cast<const std::int16_t*>(pcm->data());
    const std::size_t values = pcm->size() / sizeof(std::int16_t);
    // A two-hundredth of 48,000 is 240 frames, and with two channels that makes 480 values.
    const std::size_t lastFiveMs = static_cast<std::size_t>(device.frequency / 200 * device.channels);
    double energy = 0;
    for (std::size_t i = values - lastFiveMs; i < values; ++i) energy += static_cast<double>(out[i]) * out[i];
    // An undamaged tone measures about 5657 here. If half of the stretch were silent it would drop
    // to about 4000, so a tail cut short by that much or more fails.
    EXPECT_GT(std::sqrt(energy / static_cast<double>(lastFiveMs)), 4000) << "RMS of the last 5 ms";
  }
}

}  // namespace
