#pragma once
// The daily challenge's scene, "CarromMasterStrike": the carrom board with its pockets, one striker on the
// bottom baseline with its slider, the three sets of candidate spots the coins are drawn from, the
// controller and its screen.

#include <string_view>

#include "core/scene_names.h"
#include "platform/engine.h"

namespace scenes {

inline constexpr std::string_view kCarromMasterStrikeScene = core::scene::kCarromMasterStrike;

// Names of the scene's objects, for tests and the automation driver.
namespace master_strike_objects {
inline constexpr std::string_view kController = "MasterStrikeManager";
inline constexpr std::string_view kStriker = "Player Striker";
inline constexpr std::string_view kSlider = "Striker Mover Down";
inline constexpr std::string_view kCoinSpots = "Coin Spots";
}  // namespace master_strike_objects

void RegisterCarromMasterStrike(engine::SceneCatalog& catalog);
void BuildCarromMasterStrike(engine::Device& device);

}  // namespace scenes
