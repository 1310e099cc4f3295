#pragma once
// A device set up as the game's programs set theirs up (app::SetUpGame, headless: every kind, scene and
// template), on the manual clock of its frames, with the rig's finger and wait at hand.
//
//   support::GameDevice phone(support::Phone({.width = 450, .height = 800}));
//   phone.Load(scenes::kMenuScene);
//   phone.Tap(scenes::menu_screen::kPlay);
//   EXPECT_TRUE(phone.WaitUntil([&] { return phone.Shown(path); }, support::DeviceTime(2)));
//
// Devices of a fleet or a harness get the same set-up from support::SetUpGame (or HarnessOptions::game).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/device.h"
#include "platform/push.h"
#include "support/touch.h"
#include "support/wait.h"

namespace engine {
class LocalClock;
class Logger;
class GameObject;
}  // namespace engine

namespace support {

struct PhoneOptions {
  std::string name = "phone";
  int width = 450;
  int height = 800;
  std::uint64_t seed = 1;
  // The device's calendar clock (a ManualLocalClock for dates a test sets); none: the system's.
  std::shared_ptr<engine::LocalClock> clock;
  // None: warnings and errors to standard error.
  std::shared_ptr<engine::Logger> logger;
};
engine::DeviceOptions Phone(const PhoneOptions& options = {});

struct GameOptions {
  // The device's ads client: off, no advert manager shows anything, so no banner or card lies over the
  // screen a test of something else taps.
  bool adverts = false;
  bool adsFail = false;  // every advert load fails
  engine::push::PushOptions push{};
};
// The game's own set-up of a device, as the programs make it headless.
void SetUpGame(engine::Device& device, const GameOptions& options = {});

// What a test reads off the screen: the object at `path` (inactive ones too), whether it is shown, and
// the text it shows ("" when none).
engine::GameObject* ObjectAt(engine::Device& device, std::string_view path);
bool Shown(engine::Device& device, std::string_view path);
std::string TextAt(engine::Device& device, std::string_view path);

class GameDevice {
 public:
  explicit GameDevice(engine::DeviceOptions options = Phone(), const GameOptions& game = {});
  GameDevice(const GameDevice&) = delete;
  GameDevice& operator=(const GameDevice&) = delete;

  // Loads a scene and runs `frames` frames (the first one builds it).
  void Load(std::string_view scene, int frames = 1);
  bool Tap(std::string_view path, int frames = 3) { return support::Tap(device, path, frames); }
  bool Tappable(std::string_view path) { return support::Tappable(device, path); }
  void Drag(glm::vec2 from, glm::vec2 to, int frames) { support::Drag(device, from, to, frames); }
  bool WaitUntil(const std::function<bool()>& done, WaitBounds bounds) {
    return support::WaitUntil(device, done, bounds);
  }
  engine::GameObject* Object(std::string_view path) { return ObjectAt(device, path); }
  bool Shown(std::string_view path) { return support::Shown(device, path); }
  std::string TextOf(std::string_view path) { return TextAt(device, path); }
  // The names of the sounds started since the last call.
  std::vector<std::string> Sounds();

  engine::Device device;
};

}  // namespace support
