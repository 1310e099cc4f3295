#pragma once
// The "menu" scene, the first scene of every run: it brings up the persistent singletons (match settings,
// sound player with every generated sound, progression) and the menu's screen, whose two level labels it
// hands to the progression.

#include <string_view>

#include "core/scene_names.h"
#include "platform/engine.h"
#include "scenes/menu_screen.h"

namespace scenes {

inline constexpr std::string_view kMenuScene = core::scene::kMenu;
// Paths of the two level labels, for the automation driver and tests.
inline constexpr std::string_view kLevelNumberLabel = menu_screen::kLevelNumberText;
inline constexpr std::string_view kLevelLabel = menu_screen::kLevelXpText;

void RegisterMenu(engine::SceneCatalog& catalog);
void BuildMenu(engine::Device& device);

}  // namespace scenes
