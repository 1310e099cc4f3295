#pragma once
// One movable body in a match controller's registry. Plain data, held by value in the controller's list.
// Each mode fills only its own fields: the carrom board its 2D body and colour, the online match its
// network view, 3D body and, for a disc, the turn indicator and side.

#include <optional>

#include "core/player_type.h"
#include "platform/engine.h"

namespace engine {
class Rigidbody;
class Rigidbody2D;
namespace net {
class NetworkView;
}
}  // namespace engine

namespace carrom {
class PuckColor;
}

namespace core {

struct Puck {
  // Carrom fields.
  engine::Ref<engine::Rigidbody2D> puckBody;
  engine::Ref<carrom::PuckColor> puckcolor;

  // Online fields.
  engine::Ref<engine::net::NetworkView> netView;
  engine::Ref<engine::Rigidbody> body;
  engine::Ref<engine::GameObject> indicator;  // a disc's turn indicator (its child 0); unset for the ball
  std::optional<PlayerType> playerType;       // a disc's side; unset for the ball
  bool isSoccerBall = false;
};

}  // namespace core
