#pragma once
// The offline carrom match's scene, "CarromOffline": the board with its cushions and pockets, the usual
// layout of nine white and nine black pucks round the queen, the two strikers with their baseline sliders,
// the rest points, and the screen. Also the puck templates the controller creates (the board pucks and
// the queen's token).

#include <string_view>

#include "platform/engine.h"

namespace scenes {

inline constexpr std::string_view kCarromOfflineScene = "CarromOffline";
inline constexpr std::string_view kWhitePuckTemplate = "WhitePuck";
inline constexpr std::string_view kBlackPuckTemplate = "BlackPuck";
inline constexpr std::string_view kRedPuckTemplate = "RedPuck";
inline constexpr std::string_view kQueenTokenTemplate = "RedPuckOffline";

// Names of the board's objects, for tests and the automation driver.
namespace carrom_objects {
inline constexpr std::string_view kController = "OfflineGameManager";
inline constexpr std::string_view kPlayerStriker = "Player Striker";
inline constexpr std::string_view kOpponentStriker = "Opponent Striker";
inline constexpr std::string_view kSliderDown = "Striker Mover Down";
inline constexpr std::string_view kSliderUp = "Striker Mover Up";
inline constexpr std::string_view kPockets = "Pockets";
}  // namespace carrom_objects

void RegisterCarromOffline(engine::SceneCatalog& catalog);

void BuildCarromOffline(engine::Device& device);
void BuildWhitePuck(engine::GameObject& root);
void BuildBlackPuck(engine::GameObject& root);
void BuildRedPuck(engine::GameObject& root);
void BuildQueenToken(engine::GameObject& root);

// Frames the board for the screen of `device`: the board and the two sliders fill its width, with room
// above and below for the players' bars.
void FrameTheBoard(engine::Device& device, engine::GameObject& cameraObject);

}  // namespace scenes
