#pragma once
// What a scripted carrom side reads off the running board: whether the side to play may shoot, and the
// pieces, pockets and striker line the planner aims with.

#include <optional>

#include "carrom/carrom_planner.h"
#include "platform/engine.h"

namespace carrom {

class OfflineGameManager;

// Whether the side to play may shoot now: the gate is open and nothing is moving.
bool TurnReady(engine::Device& device);

// What the planner needs, read from the running carrom scene for the side now to play.
std::optional<CarromBoardView> ReadBoard(engine::Device& device, const OfflineGameManager& controller);

}  // namespace carrom
