#pragma once
// What the 2D physics reports: contacts of a collision and ray-cast hits.

#include <glm/vec2.hpp>
#include <vector>

#include "platform/engine/ref.h"

namespace engine {

class Collider2D;
class GameObject;
class Rigidbody2D;
class Transform;

struct ContactPoint2D {
  glm::vec2 point{0.0f};
  glm::vec2 normal{0.0f};  // unit, from the other collider towards this one
  float separation = 0;    // negative while the shapes overlap
};

// Passed to OnCollisionEnter2D of the components on one side of a new contact.
struct Collision2D {
  Ref<Collider2D> collider;      // the other collider
  Ref<Rigidbody2D> rigidbody;    // the other collider's body; empty for a static collider
  Ref<Collider2D> thisCollider;  // the collider of the receiving side
  // This side's velocity minus the other side's at the first contact point, taken when the contact
  // began and before the solver resolved it: the speed of the impact.
  glm::vec2 relativeVelocity{0.0f};
  std::vector<ContactPoint2D> contacts;

  GameObject& gameObject() const;  // of `collider`
  Transform& transform() const;
};

struct RaycastHit2D {
  Ref<Collider2D> collider;
  Ref<Rigidbody2D> rigidbody;  // empty for a static collider
  glm::vec2 point{0.0f};
  glm::vec2 normal{0.0f};
  float distance = 0;

  GameObject& gameObject() const;  // of `collider`; the hit must still be alive
  Transform& transform() const;
};

}  // namespace engine
