#pragma once
// A device on the manual clock with a stand-in "menu" scene that holds what the real menu scene holds
// for these tests (the persistent singletons and an object named "MenuManager" that announces level-ups
// as the menu controller does), and an empty "soccergameplay" scene to leave the menu for.

#include <functional>
#include <memory>
#include <vector>

#include "core/level_up_announcer.h"
#include "core/profile_keys.h"
#include "platform/app.h"
#include "platform/engine.h"

namespace core::testing {

// The menu controller's level-up check as the menu does it: clear the flag, announce the stored level.
class MenuLevelUpCheck : public engine::Component, public LevelUpAnnouncer {
 public:
  explicit MenuLevelUpCheck(std::vector<int>& announcedLevels) : announced_(announcedLevels) {}
  void CanShowLevelUp() override {
    engine::Prefs& prefs = device().prefs();
    if (!profile::IsOn(prefs, profile::LEVEL_UP)) return;
    profile::SetInt(prefs, profile::LEVEL_UP, 0);
    announced_.push_back(profile::GetInt(prefs, profile::LEVEL));
  }

 private:
  std::vector<int>& announced_;
};

inline engine::DeviceOptions OptionsWithClock(const std::shared_ptr<engine::ManualLocalClock>& clock) {
  engine::DeviceOptions options;
  options.name = "core-test";
  options.logger = engine::Logger::Create("core-test", engine::LogLevel::warn);
  options.app = engine::App::Create(options.logger, clock);
  return options;
}

inline int64_t TicksOf(int year, int month, int day) {
  return *engine::TicksFromCivil({year, month, day, 12, 0, 0, 0});
}

class CoreTestDevice {
 public:
  explicit CoreTestDevice(int64_t nowTicks = TicksOf(2024, 3, 15))
      : clock(std::make_shared<engine::ManualLocalClock>(nowTicks)), device(OptionsWithClock(clock)) {
    device.catalog().RegisterScene("menu", [this](engine::Device& d) {
      for (const auto& build : menuContent) build(d);
      d.CreateGameObject("MenuManager").AddComponent<MenuLevelUpCheck>(announcedLevels);
    });
    device.catalog().RegisterScene("soccergameplay", [](engine::Device&) {});
  }

  // Loads a scene and runs the frame at whose end it is built and woken.
  void Load(const char* scene) {
    device.LoadScene(scene);
    device.Tick(1.0 / 60.0);
  }

  engine::Prefs& prefs() { return device.prefs(); }

  std::shared_ptr<engine::ManualLocalClock> clock;
  engine::Device device;
  // Builders of the menu's content, run in order each time the menu is built.
  std::vector<std::function<void(engine::Device&)>> menuContent;
  std::vector<int> announcedLevels;
};

}  // namespace core::testing
