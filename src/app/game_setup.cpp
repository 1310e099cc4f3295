#include "app/game_setup.h"

#include "platform/engine.h"

namespace app {

GameSetup SetUpGame(engine::Device& /*device*/, const SetupOptions& /*options*/) {
  // Scenes, the renderer, audio and the room client are registered here as they are built.
  return GameSetup{};
}

void PresentFrame(engine::Device& /*device*/, SDL_Renderer* renderer) {
  // Until the renderer exists the window shows the pitch green, so a player sees the game is running.
  SDL_SetRenderDrawColor(renderer, 38, 120, 60, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
}

}  // namespace app
