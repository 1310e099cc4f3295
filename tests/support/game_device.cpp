/*
 * Builds devices for tests and reads back what they show and play. Phone turns test options into
 * device options, SetUpGame applies the game's own headless set-up, and GameDevice does both
 * steps' work in order before any scene is loaded. The readers share one lookup by path that also
 * finds inactive objects.
 */
#include "support/game_device.h"

#include "app/game_setup.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace support {

engine::DeviceOptions Phone(const PhoneOptions& options) {
  engine::DeviceOptions device;
  device.name = options.name;
  device.seed = options.seed;
  device.screen.width = options.width;
  device.screen.height = options.height;
  device.logger =
      options.logger ? options.logger : engine::Logger::Create(options.name, engine::LogLevel::warn);
  // The logger must be set by now, since the app is created with it. Without a clock, device.app
  // keeps its default.
  if (options.clock) device.app = engine::App::Create(device.logger, options.clock);
  return device;
}

void SetUpGame(engine::Device& device, const GameOptions& options) {
  app::SetUpGame(
      device,
      {.headless = true, .adsFail = options.adsFail, .adverts = options.adverts, .push = options.push});
}

engine::GameObject* ObjectAt(engine::Device& device, std::string_view path) {
  return device.FindIncludingInactive(path);
}

bool Shown(engine::Device& device, std::string_view path) {
  engine::GameObject* object = ObjectAt(device, path);
  return object && object->activeInHierarchy();
}

std::string TextAt(engine::Device& device, std::string_view path) {
  engine::GameObject* object = ObjectAt(device, path);
  // A missing object and one without text both give "", so use ObjectAt to tell them apart.
  return object ? engine::ShownText(*object).value_or("") : "";
}

GameDevice::GameDevice(engine::DeviceOptions options, const GameOptions& game) : device(std::move(options)) {
  SetUpGame(device, game);
}

void GameDevice::Load(std::string_view scene, int frames) {
  device.LoadScene(scene);
  for (int i = 0; i < frames; ++i) device.Tick(1.0 / 60.0);
}

std::vector<std::string> GameDevice::Sounds() {
  engine::Audio* audio = device.GetSubsystem<engine::Audio>();
  return audio ? audio->TakeStartedSounds() : std::vector<std::string>{};
}

}  // namespace support
