#pragma once
// The game's scenes and templates, and the kinds a device needs to run them. The app calls both once per
// device, before it loads the first scene:
//
//   scenes::InstallGameKinds(device, headless);
//   scenes::RegisterGameScenes(device);
//   device.LoadScene("menu");

#include "platform/engine.h"

namespace scenes {

// Registers every scene and template in the device's catalog.
void RegisterGameScenes(engine::Device& device);

// Adds the kinds the scenes use and the device lacks: the room client (over ENet; switched to its
// offline mode or connected by the match's room manager), the 3D physics world, the renderer (a window's
// frames are drawn into its SDL renderer by the app; a headless device draws offscreen only when a
// screenshot is taken) and the user interface's event system. Audio is the app's to add, since only it
// knows whether the machine has an output. `headless` is taken for kinds that will differ (the room
// client's transport).
void InstallGameKinds(engine::Device& device, bool headless);

}  // namespace scenes
