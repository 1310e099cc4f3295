// The sound player: one player per record, the audio switch, no restart of a playing sound, overlap
// through repeated records, unknown names, and the singleton's life across menu reloads. Runs on the
// audio kind's null backend, which times sounds on the device clock exactly as a real device would.
#include "core/audio_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_device.h"
#include "platform/audio.h"

namespace core {
namespace {

using testing::CoreTestDevice;
using Names = std::vector<std::string>;

// A silent clip of the given length, named like the sound it stands for.
std::shared_ptr<const engine::AudioClip> Clip(const std::string& name, double seconds) {
  // At 1000 frames per second on one channel, a frame is a millisecond: a 0.2 s click gets 200
  // frames. The cast drops a fraction of a frame.
  const auto frames = static_cast<std::size_t>(seconds * 1000);
  return engine::AudioClip::Create(name, 1000, 1, std::vector<std::int16_t>(frames, 0));
}

Sound Record(const std::string& name, double seconds, bool loop = false, float pitch = 1) {
  Sound sound;
  sound.name = name;
  sound.clip = Clip(name, seconds);
  sound.volume = 0.8f;
  sound.loop = loop;
  sound.pitch = pitch;
  return sound;
}

class AudioManagerTest : public ::testing::Test {
 protected:
  // The builder runs on each menu load, not here, so every load makes a new AudioManager with a
  // fresh copy of records. They are assigned before the manager's Start, which comes a frame later
  // and makes the players from them.
  AudioManagerTest() {
    audio = &test.device.AddSubsystem(
        std::make_unique<engine::Audio>(test.device, engine::AudioOptions{.headless = true}));
    test.menuContent.push_back([this](engine::Device& d) {
      d.CreateGameObject("AudioManager").AddComponent<AudioManager>().sounds = records;
    });
  }

  // Loads the menu and runs the frame in which the survivor starts and makes its players.
  void StartInMenu() {
    // Two frames are needed: Load builds and wakes the scene, and the second tick runs Start.
    // Taking the started sounds empties the list, so a test sees only the sounds it starts itself.
    test.Load("menu");
    test.device.Tick(1.0 / 60.0);
    audio->TakeStartedSounds();
  }
  AudioManager& player() {
    AudioManager* m = AudioManager::getInstance();
    EXPECT_NE(m, nullptr);
    return *m;
  }

  // The two goaled records let one name sound twice at once, the loops keep going past their
  // clips, and the whistle's pitch shortens its play time.
  std::vector<Sound> records = {Record("click", 0.2),      Record("background", 2.0, true),
                                Record("tick", 1.0, true), Record("goaled", 1.0),
                                Record("goaled", 1.0),     Record("whistle", 1.0, false, 2.0f)};
  CoreTestDevice test;
  engine::DeviceScope scope{test.device};
  engine::Audio* audio = nullptr;
};

TEST_F(AudioManagerTest, MakesOnePlayerPerRecordWithItsClipAndSettings) {
  StartInMenu();
  const std::vector<engine::AudioSource*> sources =
      test.device.Find("AudioManager")->GetComponents<engine::AudioSource>();
  ASSERT_EQ(sources.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].name);
    EXPECT_EQ(player().sounds[i].source.get(), sources[i]) << "stored in its record, in order";
    EXPECT_EQ(sources[i]->clip, records[i].clip);
    EXPECT_FLOAT_EQ(sources[i]->volume, 0.8f);
    EXPECT_EQ(sources[i]->loop, records[i].loop);
    EXPECT_FLOAT_EQ(sources[i]->pitch, records[i].pitch);
  }

  // The settings reach playback: pitch 2 halves the whistle, a loop outlasts its clip.
  player().PlaySound("whistle");
  player().PlaySound("tick");
  // The whistle's 1.0 s clip lasts 0.5 s at pitch 2, so 0.6 s is past its end; at pitch 1 it would
  // still be playing.
  test.device.Advance(0.6);
  EXPECT_FALSE(player().IsPlaying("whistle"));
  EXPECT_TRUE(player().IsPlaying("tick"));
}

TEST_F(AudioManagerTest, NothingPlaysBeforeThePlayersExist) {
  test.Load("menu");  // built and woken; its Start, which makes the players, comes next frame
  // The records exist but have no source yet, so both calls must return without using one.
  player().PlaySound("click");
  player().StopSound("click");
  EXPECT_TRUE(audio->TakeStartedSounds().empty());
}

TEST_F(AudioManagerTest, SoundRules) {
  StartInMenu();
  struct Step {
    enum Op { kPlay, kStop, kAudio, kWait } op;
    const char* name = "";
    double value = 0;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Names started;       // clips started, in order
    Names playingAfter;  // names checked to be playing at the end
    Names silentAfter;   // names checked not to be playing at the end
  };
  // The waits sit on either side of the click's 0.2 s: after 0.1 s it still plays and the second
  // request is dropped, after 0.3 s it has ended and starts again. The two goaled records are
  // taken in turn, so the third request finds none free. Names match by exact case, so Click does
  // not start click.
  const std::vector<Case> cases = {
      {"audio off starts nothing, the music included",
       {{Step::kAudio, "", 0}, {Step::kPlay, "background"}, {Step::kPlay, "click"}},
       {},
       {},
       {"background", "click"}},
      {"any value but 1 counts as off", {{Step::kAudio, "", 2}, {Step::kPlay, "click"}}, {}, {}, {"click"}},
      {"a sound already playing keeps playing when audio goes off, and can still be stopped",
       {{Step::kPlay, "background"}, {Step::kPlay, "tick"}, {Step::kAudio, "", 0}, {Step::kStop, "tick"}},
       {"background", "tick"},
       {"background"},
       {"tick"}},
      {"a playing sound is not restarted",
       {{Step::kPlay, "click"}, {Step::kWait, "", 0.1}, {Step::kPlay, "click"}},
       {"click"},
       {"click"},
       {}},
      {"a finished sound plays again",
       {{Step::kPlay, "click"}, {Step::kWait, "", 0.3}, {Step::kPlay, "click"}},
       {"click", "click"},
       {"click"},
       {}},
      {"two records overlap, a third request finds both playing",
       {{Step::kPlay, "goaled"}, {Step::kPlay, "goaled"}, {Step::kPlay, "goaled"}},
       {"goaled", "goaled"},
       {"goaled"},
       {}},
      {"stop ends one overlapping record at a time",
       {{Step::kPlay, "goaled"}, {Step::kPlay, "goaled"}, {Step::kStop, "goaled"}},
       {"goaled", "goaled"},
       {"goaled"},
       {}},
      {"stopping music that is not playing does nothing",
       {{Step::kStop, "background"}, {Step::kPlay, "background"}},
       {"background"},
       {"background"},
       {}},
      {"unknown names are ignored by both",
       {{Step::kPlay, "trumpet"}, {Step::kStop, "trumpet"}, {Step::kPlay, "Click"}},
       {},
       {},
       {"trumpet", "Click", "click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one manager, so each begins from silence. The sources are stopped directly
    // because StopSound ends just one record of a repeated name. Deleting the prefs puts the audio
    // switch back to its fallback, which must be on for the cases with no kAudio step.
    for (Sound& s : player().sounds) s.source->Stop();
    test.prefs().DeleteAll();
    audio->TakeStartedSounds();
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Step::kPlay:
          player().PlaySound(step.name);
          break;
        case Step::kStop:
          player().StopSound(step.name);
          break;
        case Step::kAudio:
          test.prefs().SetInt("audio", static_cast<int32_t>(step.value));
          break;
        case Step::kWait:
          test.device.Advance(step.value);
          break;
      }
    }
    EXPECT_EQ(audio->TakeStartedSounds(), c.started);
    // One playing record is enough for a name: after one of the two goaled players is stopped,
    // IsPlaying still answers true.
    for (const std::string& name : c.playingAfter) EXPECT_TRUE(player().IsPlaying(name)) << name;
    for (const std::string& name : c.silentAfter) EXPECT_FALSE(player().IsPlaying(name)) << name;
  }
}

TEST_F(AudioManagerTest, SecondMenuLoadRemovesTheCopyAndTheMusicPlaysOn) {
  StartInMenu();
  AudioManager* survivor = &player();
  // A Ref turns empty when its object is destroyed, so it can show later that the survivor's
  // object is still alive.
  engine::Ref<engine::GameObject> survivorObject = survivor->gameObject();
  player().PlaySound("background");

  test.Load("soccergameplay");
  test.Load("menu");
  // Gives a copy that wrongly stayed the time to run its Start and make players, which would raise
  // the count from 6 to 12.
  test.device.Advance(0.5);

  EXPECT_EQ(&player(), survivor);
  ASSERT_TRUE(survivorObject);
  EXPECT_EQ(test.device.FindObjectsOfType<AudioManager>().size(), 1u);
  EXPECT_EQ(test.device.FindObjectsOfType<engine::AudioSource>().size(), records.size())
      << "the copy's object went with it before it made any players";
  EXPECT_TRUE(player().IsPlaying("background")) << "a loop keeps playing across scene changes";
  EXPECT_EQ(audio->TakeStartedSounds(), (Names{"background"})) << "and was never restarted";
}

}  // namespace
}  // namespace core
