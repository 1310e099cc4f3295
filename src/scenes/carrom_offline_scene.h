#pragma once
// The offline carrom match's scene, "CarromOffline": the board with its cushions and pockets, the usual
// layout of nine white and nine black pucks round the queen, the two strikers with their baseline sliders,
// the rest points, and the screen. Also the puck templates the controller creates (the board pucks and
// the queen's token).

#include <functional>
#include <string_view>

#include "core/scene_names.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace carrom {
class OfflineStriker;
class StrikerMover;
}  // namespace carrom

namespace scenes {

inline constexpr std::string_view kCarromOfflineScene = core::scene::kCarromOffline;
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

// The board's parts, which the daily challenge's scene shares: the camera, physics, board, cushions and
// pockets; a bottom striker with its aim but without an animator, which the scene adds; the bottom slider;
// the striker catalogue's sprite at the striker's size.
// A scene with its own variant of the striker's aim or of the slider passes what adds it.
using AddStrikerAim = std::function<carrom::OfflineStriker&(engine::GameObject& striker)>;
using AddStrikerMover = std::function<carrom::StrikerMover&(engine::GameObject& handle)>;
void BuildCarromTable(engine::Device& device);
engine::GameObject& BuildCarromStriker(engine::Device& device, std::string_view name,
                                       engine::GameObject& dots, const engine::GameObject& rest,
                                       const AddStrikerAim& addAim = {});
engine::GameObject& BuildCarromDots(engine::Device& device, const char* name);
engine::GameObject& BuildCarromSlider(engine::Device& device, const AddStrikerMover& addMover = {});
engine::Sprite CarromStrikerSprite(engine::Device& device, int design);

// Frames the board for the screen of `device`: the board and the two sliders fill its width, with room
// above and below for the players' bars.
void FrameTheBoard(engine::Device& device, engine::GameObject& cameraObject);

}  // namespace scenes
