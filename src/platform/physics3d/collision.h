#pragma once
// What the 3D physics reports: contacts of a collision and ray-cast hits.

#include <glm/vec3.hpp>
#include <vector>

#include "platform/engine/ref.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // unit, from the other collider towards this one
  float separation = 0;    // negative while the shapes overlap
};

// Passed to OnCollisionEnter of the components on one side of a new contact.
struct Collision {
  Ref<Collider> collider;      // the other collider
  Ref<Rigidbody> rigidbody;    // the other collider's body; empty for a static collider
  Ref<Collider> thisCollider;  // the collider of the receiving side
  // This side's velocity minus the other side's at the first contact point, before the step that
  // resolved the contact (so it is the speed of the impact, not of the rebound).
  glm::vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;

  GameObject& gameObject() const;  // of `collider`
  Transform& transform() const;
};

struct RaycastHit {
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;  // empty for a static collider
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0;

  GameObject& gameObject() const;  // of `collider`; the hit must still be alive
  Transform& transform() const;
};

}  // namespace engine
