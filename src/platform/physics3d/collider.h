#pragma once
// Shapes that take part in the device's 3D physics world.
//
// A collider belongs to the nearest Rigidbody on its object or an ancestor; without one it is static.
// Its size follows its object's world scale. The public fields are settings read at the next physics
// step or query; `enabled` (of Component) and the object's active state count too: a disabled collider,
// or one on an inactive object, leaves the world, and the triggers it was in report an exit.
//
// A trigger (`isTrigger`) has no contact response; it reports OnTriggerEnter / OnTriggerStay /
// OnTriggerExit while it overlaps another collider (one of the two must belong to a body). Solid
// contacts report OnCollisionEnter. Reports go to the enabled components of the collider's object and,
// for a collider on a child of a body, also to those of the body's object.

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace engine {

class Rigidbody;
namespace physics3d_internal {
class World;
struct ColliderState;
}  // namespace physics3d_internal

// Surface properties. Two touching colliders combine their values with the higher-ranked rule of the
// two (average < minimum < multiply < maximum).
struct PhysicMaterial {
  enum class Combine { kAverage, kMinimum, kMultiply, kMaximum };
  float friction = 0.6f;
  float bounciness = 0.0f;
  Combine frictionCombine = Combine::kAverage;
  Combine bounceCombine = Combine::kAverage;
};

enum class ColliderShape { kSphere, kBox, kCylinder, kPlane };

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;
  glm::vec3 center{0.0f};  // offset in the object's local frame
  PhysicMaterial material;

  ColliderShape shape() const { return shape_; }
  // The body this collider belongs to, or null for a static collider.
  Rigidbody* attachedRigidbody() const;

  void Awake() override;
  void OnDestroy() override;

 protected:
  explicit Collider(ColliderShape shape) : shape_(shape) {}

 private:
  friend class physics3d_internal::World;
  physics3d_internal::World& world() const;

  const ColliderShape shape_;
  mutable physics3d_internal::World* world_ = nullptr;
  physics3d_internal::ColliderState* state_ = nullptr;
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::kSphere) {}
  float radius = 0.5f;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::kBox) {}
  glm::vec3 size{1.0f};
};

// A solid cylinder whose axis is the local axis `direction` (0 = x, 1 = y, 2 = z).
class CylinderCollider final : public Collider {
 public:
  CylinderCollider() : Collider(ColliderShape::kCylinder) {}
  float radius = 0.5f;
  float height = 1.0f;
  int direction = 1;
};

// An infinite plane through `center` whose solid side is below the object's local +y. Static or
// kinematic only: on a dynamic body it is left out of the shape (with a log line).
class PlaneCollider final : public Collider {
 public:
  PlaneCollider() : Collider(ColliderShape::kPlane) {}
};

}  // namespace engine
