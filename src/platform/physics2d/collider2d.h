#pragma once
// Shapes that take part in the device's 2D physics world.
//
// A collider belongs to the nearest Rigidbody2D on its object or an ancestor; without one it is static.
// Sizes follow the object's world scale (a circle's radius its larger x-y scale). Settings are read at
// the next step or query; a disabled collider, or one on an inactive object, leaves the world, and
// the triggers it was in report an exit.
//
// A trigger (`isTrigger`) overlapping another collider reports OnTriggerEnter2D, then OnTriggerStay2D
// on every later step, then OnTriggerExit2D; solid contacts report OnCollisionEnter2D. One of the two
// must belong to a dynamic body. Reports go to the enabled components of the collider's object and,
// for a collider on a child of a body, also to those of the body's object.

#include <glm/vec2.hpp>
#include <vector>

#include "platform/engine/component.h"

namespace engine {

class Rigidbody2D;
namespace physics2d_internal {
class World;
struct ColliderState;
}  // namespace physics2d_internal

// Surface properties; touching colliders combine friction as the geometric mean and bounciness as the
// larger of the two.
struct PhysicsMaterial2D {
  float friction = 0.4f;
  float bounciness = 0.0f;
};

enum class Collider2DShape { kCircle, kBox, kEdge };

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger = false;
  glm::vec2 offset{0.0f};  // in the object's local frame
  PhysicsMaterial2D material;

  Collider2DShape shape() const { return shape_; }
  // The body this collider belongs to, or null for a static collider.
  Rigidbody2D* attachedRigidbody() const;

  void Awake() override;
  void OnDestroy() override;

 protected:
  explicit Collider2D(Collider2DShape shape) : shape_(shape) {}

 private:
  friend class physics2d_internal::World;
  physics2d_internal::World& world() const;

  const Collider2DShape shape_;
  mutable physics2d_internal::World* world_ = nullptr;
  physics2d_internal::ColliderState* state_ = nullptr;
};

class CircleCollider2D final : public Collider2D {
 public:
  CircleCollider2D() : Collider2D(Collider2DShape::kCircle) {}
  float radius = 0.5f;
};

class BoxCollider2D final : public Collider2D {
 public:
  BoxCollider2D() : Collider2D(Collider2DShape::kBox) {}
  glm::vec2 size{1.0f};
  float edgeRadius = 0.0f;  // rounds the corners and grows the box by this much
};

// A two-sided polyline, for cushions and rails.
class EdgeCollider2D final : public Collider2D {
 public:
  EdgeCollider2D() : Collider2D(Collider2DShape::kEdge) {}
  std::vector<glm::vec2> points{{-0.5f, 0.0f}, {0.5f, 0.0f}};
  float edgeRadius = 0.0f;
};

}  // namespace engine
