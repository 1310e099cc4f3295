#pragma once
// A phone-sized device (450 x 800) on the manual clock with the real interface, drawing and the null audio
// backend, whose "menu" scene holds what the game's menu scene holds: the camera, the persistent
// singletons (match settings, sound player, progression wired to the screen's level labels) and the menu
// screen. Stand-in scenes for the modes record that they were loaded. Tests press controls through
// injected pointer events at the controls' screen rectangles and read texts, active flags and keys.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio_manager.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "menu/menu_manager.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/menu_screen.h"
#include "support/touch.h"

namespace menu::testing {

namespace paths = scenes::menu_screen;

inline int64_t TicksOf(int year, int month, int day, int hour = 12) {
  return *engine::TicksFromCivil({year, month, day, hour, 0, 0, 0});
}

// Every scene a launcher may load.
inline const std::vector<std::string> kModeScenes = {"soccergameplay", "CarromOffline", "CarromMasterStrike",
                                                     "soccerhelp"};

class MenuTestDevice {
 public:
  // `modeScenes` are registered as stand-ins; a launch of any other scene must stay in the menu.
  explicit MenuTestDevice(const std::vector<std::string>& modeScenes = kModeScenes, int width = 450,
                          int height = 800)
      : clock(std::make_shared<engine::ManualLocalClock>(TicksOf(2024, 3, 15))),
        logSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log)),
        device(Options(width, height)) {
    renderer = &device.AddSubsystem(std::make_unique<engine::Renderer>(device));
    events = &device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
    audio =
        &device.AddSubsystem(std::make_unique<engine::Audio>(device, engine::AudioOptions{.headless = true}));
    device.catalog().RegisterScene("menu", [this](engine::Device& d) { BuildMenu(d); });
    for (const std::string& scene : modeScenes) {
      device.catalog().RegisterScene(scene, [this, scene](engine::Device& d) {
        loaded.push_back(scene);
        d.CreateGameObject("Stand-in " + scene);
      });
    }
  }

  // Loads the menu and runs the frame at whose end it is built, then the frame in which it starts.
  void LoadMenu() {
    device.LoadScene("menu");
    device.Tick(kFrame);
    device.Tick(kFrame);
    audio->TakeStartedSounds();
  }

  MenuManager& manager() const {
    engine::GameObject* object = device.Find(paths::kManager);
    EXPECT_NE(object, nullptr);
    return *object->GetComponent<MenuManager>();
  }
  // The surviving match settings (class-wide state is read inside the device's scope).
  core::LevelManager& settings() {
    engine::DeviceScope scope(device);
    EXPECT_NE(core::LevelManager::getInstance(), nullptr);
    return *core::LevelManager::getInstance();
  }
  // Runs game code the way another part of the game calls it, inside the device's scope.
  template <class F>
  void Run(F&& call) {
    engine::DeviceScope scope(device);
    call();
  }
  engine::Prefs& prefs() { return device.prefs(); }

  engine::GameObject* Object(std::string_view path) const { return device.FindIncludingInactive(path); }
  bool Shown(std::string_view path) {
    engine::GameObject* object = Object(path);
    EXPECT_NE(object, nullptr) << path;
    return object && object->activeInHierarchy();
  }
  std::string TextOf(std::string_view path) {
    engine::GameObject* object = Object(path);
    EXPECT_NE(object, nullptr) << path;
    if (!object) return {};
    return engine::ShownText(*object).value_or("");
  }

  // Taps the control at `path` the way a finger would, at the centre of its screen rectangle, and runs
  // the frames in which the tap is handled. Fails the test when the control cannot be tapped (hidden,
  // covered or off the screen).
  void Tap(std::string_view path) { support::Tap(device, path); }
  // Whether the control at `path` could be tapped now.
  bool Tappable(std::string_view path) { return support::Tappable(device, path); }
  void Type(std::string_view path, const std::string& text) {
    engine::GameObject* object = Object(path);
    ASSERT_NE(object, nullptr) << path;
    ASSERT_FALSE(engine::TypeText(*object, text).has_value()) << path;
    device.Tick(kFrame);
  }
  void PressBack() {
    device.input().InjectKey(engine::Key::kEscape);
    device.Tick(kFrame);
  }

  std::vector<std::string> Sounds() const { return audio->TakeStartedSounds(); }
  std::string Log() const { return log.str(); }

  static constexpr double kFrame = 1.0 / 60.0;

  std::shared_ptr<engine::ManualLocalClock> clock;
  std::ostringstream log;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> logSink;
  std::vector<std::vector<std::string>> openedLinks;
  engine::Device device;
  engine::Renderer* renderer = nullptr;
  engine::EventSystem* events = nullptr;
  engine::Audio* audio = nullptr;
  // Scenes loaded since the start, in order.
  std::vector<std::string> loaded;
  // Runs on the new menu controller at the end of each menu build: scene values a test sets.
  std::function<void(MenuManager&)> configure;
  // Runs at the end of each menu build: components a test adds beside the menu.
  std::function<void(engine::Device&)> extras;

 private:
  engine::DeviceOptions Options(int width, int height) {
    engine::DeviceOptions options;
    options.name = "menu-test";
    options.screen.width = width;
    options.screen.height = height;
    options.logger = engine::Logger::CreateWithSink("menu-test", logSink, engine::LogLevel::info);
    options.app = engine::App::Create(options.logger, clock, [this](const std::vector<std::string>& argv) {
      openedLinks.push_back(argv);
      return true;
    });
    return options;
  }

  // A silent clip of the sound's name, long enough that a sound started once is not restarted by a
  // second press within a test step.
  static core::Sound Record(const std::string& name, double seconds, bool loop = false) {
    core::Sound sound;
    sound.name = name;
    sound.clip = engine::AudioClip::Create(
        name, 1000, 1, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000), 0));
    sound.volume = 1;
    sound.loop = loop;
    return sound;
  }

  void BuildMenu(engine::Device& d) const {
    engine::GameObject& camera = d.CreateGameObject("Main Camera");
    camera.tag = "MainCamera";
    camera.AddComponent<engine::Camera>();
    d.CreateGameObject("LevelManager").AddComponent<core::LevelManager>();
    auto& sounds = d.CreateGameObject("AudioManager").AddComponent<core::AudioManager>();
    sounds.sounds = {Record("click", 0.01), Record("click", 0.01), Record("background", 30, true),
                     Record("win", 0.5), Record("coin_collect", 0.5)};
    auto& progression = d.CreateGameObject("LeaderBoardManager").AddComponent<core::LeaderBoardManager>();
    scenes::BuildMenuScreen(d);
    progression.levelNumber = d.Find(paths::kLevelNumberText)->GetComponent<engine::Text>();
    progression.level = d.Find(paths::kLevelXpText)->GetComponent<engine::Text>();
    if (configure) configure(*d.Find(paths::kManager)->GetComponent<MenuManager>());
    if (extras) extras(d);
  }
};

}  // namespace menu::testing
