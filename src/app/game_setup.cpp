#include "app/game_setup.h"

#include <memory>

#include "platform/audio.h"
#include "platform/engine.h"

namespace app {

GameSetup SetUpGame(engine::Device& device, const SetupOptions& options) {
  // Scenes, the renderer and the room client are registered here as they are built.
  device.AddSubsystem(
      std::make_unique<engine::Audio>(device, engine::AudioOptions{.headless = options.headless}));

  GameSetup setup;
  setup.driverHooks.sounds = [](engine::Device& d) {
    nlohmann::json names = nlohmann::json::array();
    if (auto* audio = d.GetSubsystem<engine::Audio>()) {
      for (std::string& name : audio->TakeStartedSounds()) names.push_back(std::move(name));
    }
    return names;
  };
  return setup;
}

void PresentFrame(engine::Device& /*device*/, SDL_Renderer* renderer) {
  // Until the renderer exists the window shows the pitch green, so a player sees the game is running.
  SDL_SetRenderDrawColor(renderer, 38, 120, 60, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
}

}  // namespace app
