#pragma once
// A body simulated by the device's 2D physics world (Box2D). The plane is the world's x-y plane; the
// body's angle is its rotation about z. Units: world units, seconds, radians.
//
// As with the 3D Rigidbody, the public fields are settings read at the next physics step or query and
// by every call on the body, and the functions act on the simulated state at once. The transform's x
// and y (and its rotation, replaced by a pure rotation about z) are written after every step; its z is
// kept. Setting the transform from game code teleports the body and keeps its velocity. A kinematic
// body moves by its velocity and pushes dynamic bodies without being pushed.

#include <cstdint>
#include <glm/vec2.hpp>

#include "platform/engine/component.h"

namespace engine {

class Physics2D;
namespace physics2d_internal {
class World;
struct BodyState;
}  // namespace physics2d_internal

enum class ForceMode2D {
  kForce,   // newtons, integrated over the next step: dv = F / m * h
  kImpulse  // dv = I / m, at once
};

enum class RigidbodyConstraints2D : std::uint32_t {
  kNone = 0,
  kFreezePositionX = 1u << 0,
  kFreezePositionY = 1u << 1,
  kFreezeRotation = 1u << 2,
  kFreezePosition = kFreezePositionX | kFreezePositionY,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};
constexpr RigidbodyConstraints2D operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
  return static_cast<RigidbodyConstraints2D>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints2D operator&(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
  return static_cast<RigidbodyConstraints2D>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints2D set, RigidbodyConstraints2D flags) {
  return (set & flags) != RigidbodyConstraints2D::kNone;
}

class Rigidbody2D final : public Component {
 public:
  Rigidbody2D() = default;
  ~Rigidbody2D() override;

  float mass = 1.0f;
  // Each step scales the velocity by 1 / (1 + drag * h).
  float drag = 0.0f;
  float angularDrag = 0.05f;
  // Multiplies the world's gravity, which is zero for a board seen from above.
  float gravityScale = 1.0f;
  bool isKinematic = false;
  // A frozen position holds against contacts too: the body acts as immovable along that axis.
  RigidbodyConstraints2D constraints = RigidbodyConstraints2D::kNone;
  // Sweeps the body against other moving bodies as well (it always is against static colliders), for
  // a striker fast enough to pass through a puck in one step.
  bool continuousCollision = false;

  // A body whose speeds stay below these thresholds for `sleepTime` seconds is put to sleep, which sets
  // its velocities to exactly zero. Box2D's own rule, with these same default values, always applies
  // too, so only coarser values change anything.
  float sleepLinearThreshold = 0.01f;
  float sleepAngularThreshold = 0.0349f;  // 2 degrees per second
  float sleepTime = 0.5f;

  glm::vec2 velocity() const;
  // Components along frozen axes are ignored. A non-zero velocity wakes the body.
  void SetVelocity(const glm::vec2& v);
  float angularVelocity() const;
  void SetAngularVelocity(float w);

  // A force wakes a sleeping body. Ignored on kinematic bodies and inactive objects.
  void AddForce(const glm::vec2& force, ForceMode2D mode = ForceMode2D::kForce);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::kForce);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  glm::vec2 position() const;
  float rotation() const;  // radians about z
  // A kinematic body moves there during the next step (with the velocity that takes it there, pushing
  // what it meets); a dynamic body is placed there before the next step.
  void MovePosition(const glm::vec2& position);
  void MoveRotation(float radians);

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class physics2d_internal::World;
  physics2d_internal::World& world() const;

  mutable physics2d_internal::World* world_ = nullptr;
  mutable physics2d_internal::BodyState* state_ = nullptr;
};

}  // namespace engine
