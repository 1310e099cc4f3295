#pragma once
// Wires the game into a device: its scenes and templates, and the kinds plugged into the frame. The
// programs and the tests (tests/support/game_device.h) set up every device this one way.

#include <SDL.h>

#include "app/driver.h"
#include "platform/push.h"

namespace engine {
class Device;
}

namespace app {

struct SetupOptions {
  bool headless = false;
  // Every advert load fails, so the retry and not-available paths can be seen.
  bool adsFail = false;
  // False: no ads client, so the advert manager does nothing and no banner or card lies over the screen
  // (a test of something else than the adverts).
  bool adverts = true;
  // The push client's retry pace (a test shortens it).
  engine::push::PushOptions push{};
};

struct GameSetup {
  DriverHooks driverHooks;
};

GameSetup SetUpGame(engine::Device& device, const SetupOptions& options);

// Draws the device's current frame into the window's renderer and presents it.
void PresentFrame(engine::Device& device, SDL_Renderer* renderer);
// The drawing half of PresentFrame, for a loop that times the frame before it waits on the display.
void DrawFrame(engine::Device& device, SDL_Renderer* renderer);
// Drops what the device uploaded to the window's renderer; call before destroying it.
void ReleaseWindow(engine::Device& device, SDL_Renderer* renderer);

}  // namespace app
