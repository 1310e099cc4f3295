#pragma once
// The "menu" scene, the first scene of every run: it brings up the persistent singletons (match settings,
// sound player, progression) and shows the player's level. The rest of the menu grows on it.

#include <string_view>

#include "platform/engine.h"

namespace scenes {

inline constexpr std::string_view kMenuScene = "menu";
// Paths of the two level labels, for the automation driver and tests.
inline constexpr std::string_view kLevelNumberLabel = "Canvas/Level Badge/Level Number";
inline constexpr std::string_view kLevelLabel = "Canvas/Level Badge/Level";

void RegisterMenu(engine::SceneCatalog& catalog);
void BuildMenu(engine::Device& device);

}  // namespace scenes
