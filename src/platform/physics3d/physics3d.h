#pragma once
// The device's 3D physics world (Bullet).
//
// One world per device. The app (or a test) adds it with device.AddSubsystem(std::make_unique<Physics3D>());
// bodies and colliders find it with Ensure, which adds it when it is missing. Every fixed step runs
// exactly one Bullet step of the fixed time h (`stepSimulation(h, 1, h)`), so a force given during a
// FixedUpdate acts for exactly that step; then the bodies' poses are written to their transforms and
// the trigger and collision reports of the step are delivered.
//
// Triggers are found from the penetrating contact points of each step and diffed against the previous
// step: OnTriggerEnter for a new pair, OnTriggerStay on every later step the pair still overlaps (also
// while the body sleeps), OnTriggerExit when it ends or one side is disabled, deactivated or destroyed.
// A pair that starts and ends in the same step reports nothing. Reports of one step are delivered in
// the order exits, enters, stays, then collision enters; each group in a fixed order, so runs repeat.

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

#include "platform/engine/subsystem.h"
#include "platform/physics3d/collision.h"

namespace engine {

class Device;
namespace physics3d_internal {
class World;
}

class Physics3D final : public Subsystem {
 public:
  static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

  Physics3D();
  ~Physics3D() override;
  Physics3D(const Physics3D&) = delete;
  Physics3D& operator=(const Physics3D&) = delete;

  // The device's world, added to the device when it has none.
  static Physics3D& Ensure(Device& device);

  // Settings, read at every step.
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  // Contacts approaching slower than this do not bounce (so resting bodies do not jitter).
  float bounceThreshold = 1.0f;
  int solverIterations = 10;

  // The nearest collider hit by the ray from `origin` along `direction` within `maxDistance` (at most
  // 1e5) whose object's layer is in `layerMask` (bit n = GameObject::layer n), triggers included unless
  // `hitTriggers` is false. A ray that starts inside a collider does not hit that collider.
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float maxDistance = 1e5f, std::uint32_t layerMask = kAllLayers,
                                    bool hitTriggers = true);

  void FixedStep(Device& device, double step) override;

 private:
  friend class Rigidbody;
  friend class Collider;
  std::unique_ptr<physics3d_internal::World> world_;
};

}  // namespace engine
