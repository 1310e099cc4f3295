#pragma once
// The end of a shot: every networked body at an exact standstill. The device that watches the opponent's
// shot reports it back, so the playing device only settles the turn once both have seen it end.

#include <vector>

#include "core/puck.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"

namespace match {

class PlayerStopDetector : public engine::Component {
 public:
  // True while this device watches for the end of the opponent's shot.
  bool isMoving = false;

  // Whether every body of the running device's match registry is at an exact standstill (true without a
  // running match).
  static bool AllStoppedMoving();
  // The same test over one registry: entries without a network view are ignored; any other whose body has
  // a linear or angular speed above zero is moving. There is no tolerance: a body counts as stopped only
  // once the physics has put it to sleep.
  static bool AllStoppedMoving(const std::vector<core::Puck>& pucks);

  // The opponent has shot: watch for the end. The shot's kick acts in the next physics step, so the
  // watch looks only from then on: until then every body may still be at rest.
  void PlayerIsMoving();
  // The other device has seen the shot end.
  void BallStopped();

  void Awake() override;
  // The stop watch: once every body here has stopped while watching, and the device is connected to the
  // room service and in the match's room, tell the shooting device. Until then it keeps waiting.
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  engine::Ref<engine::net::NetworkView> view_;
  double watchingSince_ = 0;  // the time of the last physics step before the watch began
};

}  // namespace match
