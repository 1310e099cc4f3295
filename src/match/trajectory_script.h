#pragma once
// The shot control on every disc and, for its registration only, on the ball. When a disc or the ball is
// created over the network (on every device, the creator's included), this component registers it with
// the match: a unique name, an entry in the controller's registry and, for a disc, the striker design it
// shows.

#include <cstdint>
#include <string_view>

#include "core/player_type.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"

namespace match {

class trajectoryScript : public engine::Component, public engine::net::NetworkInstantiateCallback {
 public:
  using PlayerType = core::PlayerType;
  // A side that matches neither player: the ball carries it, so no device ever treats it as its own.
  static constexpr PlayerType NO_SIDE = static_cast<PlayerType>(-1);
  // The player property in which each player publishes the striker design they play with.
  static constexpr std::string_view STRIKER_PROPERTY = "striker";

  // Appended to the name of every disc and ball created on the device; never reset, so no two share one.
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<int> counter{0};

  // Settings (template data).
  PlayerType playerType = PlayerType::FIRSTPLAYER;  // the side that owns the disc
  int numberOfDots = 20;
  float dotSeparation = 1.0f;
  float dotShift = 1.0f;
  float shootingPowerX = 1.0f;
  float shootingPowerY = 1.0f;
  float shootingPower = 1.0f;
  float initialDotSize = 1.0f;
  engine::Sprite dotSprite;
  bool changeSpriteAfterStart = false;
  bool grabWhileMoving = false;
  bool usingHelpGesture = false;
  float idleTime = 7.0f;
  std::uint32_t layerMask = engine::Physics3D::kAllLayers;

  // The creation hook: registers the object with the running match.
  void OnNetworkInstantiate(const engine::net::NetworkInstantiateInfo& info) override;

  // The registration itself. Without a running controller only the name is made unique.
  void Register();
  // The striker design the opponent plays with: their "striker" property, 0 when there is no opponent
  // (yet) or the property is missing or out of the 32-bit range.
  int OpponentStrikerIndex() const;
};

}  // namespace match
