#pragma once
// The card game's scene, "offline": the felt table, the computer's row of card backs, the trick area
// with the points the cards fly between, the player's four suit columns, the container that slides a
// cleared trick away, the deck of 52 card templates and the screen. No menu path opens it: the scene
// reloads itself for a replay, and the driver's load or `brevanta --scene offline` reach it.

#include <string>
#include <string_view>

#include "platform/engine.h"

namespace scenes {

inline constexpr std::string_view kCardsScene = "offline";

// Names of the table's objects, for tests and the automation driver.
namespace cards_objects {
inline constexpr std::string_view kController = "GameManager";
inline constexpr std::string_view kSpadeArea = "Spade Area";
inline constexpr std::string_view kHeartArea = "Heart Area";
inline constexpr std::string_view kClubArea = "Club Area";
inline constexpr std::string_view kDiamondArea = "Diamond Area";
inline constexpr std::string_view kComputerBacks = "Computer Cards";
inline constexpr std::string_view kCardHolder = "Card Holder";
inline constexpr std::string_view kMoveContainer = "Move Container";
}  // namespace cards_objects

// The name of the template that makes a copy of deck card `index` (0 to 51).
std::string CardTemplateName(int index);

void RegisterCardsOffline(engine::SceneCatalog& catalog);
void BuildCardsOffline(engine::Device& device);

}  // namespace scenes
