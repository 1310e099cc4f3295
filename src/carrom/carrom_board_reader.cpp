/*
 * Turns the running two-sided board into the plain data the shot planner takes, and tells when a
 * shot may be made. Both functions choose the bottom or top side through IsPlayerOnePlaying, so
 * the striker and slider belong to the side on turn. ReadBoard does not check readiness itself, so
 * TurnReady comes first.
 */
#include "carrom/carrom_board_reader.h"

#include <algorithm>
#include <cmath>

#include "carrom/hole_handler.h"
#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker.h"
#include "carrom/offline_striker_animator.h"
#include "carrom/striker_mover.h"
#include "platform/physics2d.h"
#include "platform/render.h"

namespace carrom {
namespace {

float WorldRadius(const engine::GameObject& object) {
  const auto* collider = object.GetComponent<engine::CircleCollider2D>();
  const glm::vec3 scale = object.transform().lossyScale();
  // The absolute values keep a mirrored object, whose scale is negative, from yielding a wrong
  // radius: 0.5 at scale (0.2, -0.3) gives 0.15.
  return collider ? collider->radius * std::max(std::abs(scale.x), std::abs(scale.y)) : 0.1f;
}

}  // namespace

bool TurnReady(engine::Device& device) {
  const OfflineGameManager* c = OfflineGameManager::Instance.GetFor(device);
  if (!c || c->isGameOver || !c->isPlayerTurn || !c->playingPlayer) return false;
  const OfflineStrikerAnimator* animator =
      c->IsPlayerOnePlaying() ? c->playerStrikerAnimator.get() : c->opponentStrikerAnimator.get();
  // Besides resting, the striker must have finished both of its animations, so a shot is not
  // started while it is being placed.
  return animator && !animator->isMoving && !animator->animateStrikerIn && !animator->animateStriker;
}

std::optional<CarromBoardView> ReadBoard(engine::Device& device, const OfflineGameManager& c) {
  if (!c.playingPlayer) return std::nullopt;
  const bool bottom = c.IsPlayerOnePlaying();
  const engine::GameObject* striker = bottom ? c.playerStriker.get() : c.opponentStriker.get();
  const StrikerMover* slider = bottom ? c.downStrikerMover.get() : c.upStrikerMover.get();
  if (!striker || !slider || !slider->leftEnd.get() || !slider->rightEnd.get()) return std::nullopt;
  CarromBoardView board;
  for (const core::Puck& puck : c.pucks) {
    const PuckColor* colour = puck.puckcolor.get();
    if (!colour) continue;
    board.pieces.push_back({glm::vec2(colour->transform().position()), colour->suit});
    // Overwritten by each puck in turn, so the last one read sets the radius the planner uses for
    // all of them.
    board.puckRadius = WorldRadius(colour->gameObject());
  }
  for (const HoleHandler* pocket : device.FindObjectsOfType<HoleHandler>())
    board.pockets.push_back(glm::vec2(pocket->center));
  const auto* animator = striker->GetComponent<OfflineStrikerAnimator>();
  board.baselineY = animator ? animator->BaselinePoint().y : striker->transform().position().y;
  board.minX = slider->leftEnd->transform().position().x;
  board.maxX = slider->rightEnd->transform().position().x;
  board.strikerRadius = WorldRadius(*striker);
  if (const auto* shot = striker->GetComponent<OfflineStriker>()) {
    board.shootingPower = shot->shootingPowerX;
    board.pullClamp = OfflineStriker::PULL_CLAMP;
    board.minimumPull = OfflineStriker::SHOW_THRESHOLD;
  }
  if (const auto* body = striker->GetComponent<engine::Rigidbody2D>()) board.drag = body->drag;
  board.own = c.playingPlayer->color;
  board.queenPending = c.playingPlayer->playerPutQueen;
  return board;
}

}  // namespace carrom
