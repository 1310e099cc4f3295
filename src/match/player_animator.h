#pragma once
// Moves a disc or the ball to a target over a fixed time: home after a goal, or onto the position the
// playing device reported at the end of a shot.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"

namespace match {

class PlayerAnimator : public engine::Component {
 public:
  static constexpr float ANIMATE_PLAYER_DURATION = 2.0f;
  static constexpr float PLAYER_SYNCHING_ANIMATION_DURATION = 1.0f;

  bool animateStriker = false;                                // a move is running
  float animateStrikerDuration = 0;                           // seconds since the move began
  float animateStrikerEndDuration = ANIMATE_PLAYER_DURATION;  // length of the move
  glm::vec3 position{0.0f};                                   // target

  // The two-second move home: the body is kinematic while it runs, so nothing it meets pushes it off.
  void AnimatePlayer(const glm::vec3& target);
  // The one-second correction move. The rotation is taken at once; the body stays under physics (its
  // velocities are zeroed), so it may still be nudged on the way. `isBall` is informative only.
  void SyncPuck(const glm::vec3& target, const glm::quat& rotation, bool isBall);

  // Registers "SyncPuck" on the object's network view, so the playing device's report moves this copy.
  void Awake() override;
  void Update() override;

 private:
  void Begin(const glm::vec3& target, float length);

  engine::Ref<engine::Rigidbody> body_;
};

}  // namespace match
