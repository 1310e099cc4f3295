#pragma once
// A body simulated by the device's 3D physics world (Bullet).
//
// The public fields are settings: the world reads them at the next physics step or query, and every call
// on the body reads them first, so `body.isKinematic = false; body.SetVelocity(v);` works in either order.
// The functions act on the simulated state at once. Units: world units, seconds, radians.
//
// Colliders on the body's object and on its children (down to the next body) make up its shape. Its
// transform is written after every step; setting the transform's position or rotation from game code
// moves (teleports) the body at the next step or call and keeps its velocity. A kinematic body follows
// its transform; dynamic bodies it touches are pushed with the velocity of that motion.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace engine {

class Physics3D;
namespace physics3d_internal {
class World;
struct BodyState;
}  // namespace physics3d_internal

enum class ForceMode {
  kForce,          // newtons, integrated over the next step: dv = F / m * h
  kAcceleration,   // like kForce, ignoring the mass
  kImpulse,        // dv = I / m, at once
  kVelocityChange  // dv, at once, ignoring the mass
};

// World axes a body may not move along or turn about.
enum class RigidbodyConstraints : std::uint32_t {
  kNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
  return (set & flags) != RigidbodyConstraints::kNone;
}

class Rigidbody final : public Component {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  float mass = 1.0f;
  // Linear and angular damping: each step scales the velocity by 1 / (1 + drag * h).
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::kNone;

  // A body whose linear and angular speeds both stay below these thresholds for `sleepTime` seconds is
  // put to sleep, which sets its velocities to exactly zero. Sleep is the only way a body comes to an
  // exact stop, so scenes whose rules wait for "stopped" tune these.
  float sleepLinearThreshold = 0.05f;
  float sleepAngularThreshold = 0.05f;
  float sleepTime = 0.5f;

  // Cone friction: the first friction axis of each contact follows the sliding direction, which models
  // the isotropic friction cone. Switched off, each contact uses two fixed axes of its contact plane (a
  // friction pyramid), so the outcome no longer hinges on the tiny sliding velocity's direction.
  bool useConeFriction = true;

  // Continuous collision detection: a body that moves further in one step than half its sweep radius is
  // swept as a sphere of that radius against solid colliders, so a fast disc cannot pass through a wall.
  // The radius is derived from the shape when 0 (the sphere's radius, the cylinder's radius, the box's
  // smallest half extent). Bodies made of several colliders (or one with a centre offset) are compound
  // shapes, which Bullet cannot sweep.
  bool continuousCollision = true;
  float ccdRadius = 0.0f;

  glm::vec3 velocity() const;
  // Ignored components along frozen axes. Wakes a sleeping body unless `v` is zero. Set on a kinematic
  // body, the velocity is what the body starts with when it becomes dynamic again (otherwise zero).
  void SetVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& w);

  // A force wakes a sleeping body. Ignored on kinematic bodies and inactive objects.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::kForce);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::kForce);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  // The simulated pose (the transform holds the same after each step).
  glm::vec3 position() const;
  glm::quat rotation() const;
  // A kinematic body moves there during the next step, pushing what it meets; a dynamic body is placed
  // there before the next step.
  void MovePosition(const glm::vec3& position);
  void MoveRotation(const glm::quat& rotation);

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class physics3d_internal::World;
  physics3d_internal::World& world() const;

  mutable physics3d_internal::World* world_ = nullptr;
  mutable physics3d_internal::BodyState* state_ = nullptr;
};

}  // namespace engine
