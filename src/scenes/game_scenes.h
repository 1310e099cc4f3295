#pragma once
// The game's scenes and templates. The app registers them once per device, with the kinds they need
// (app::SetUpGame), before it loads the first scene.

#include "platform/engine.h"

namespace scenes {

// Registers every scene and template in the device's catalog.
void RegisterGameScenes(engine::Device& device);

}  // namespace scenes
