/*
 * Leads from a collision or a ray hit to the object and transform of its `collider`, which must
 * still refer to a live one.
 */
#include "platform/physics3d/collision.h"

#include "platform/engine/game_object.h"
#include "platform/physics3d/collider.h"

namespace engine {

GameObject& Collision::gameObject() const {
  return collider->gameObject();
}

Transform& Collision::transform() const {
  return collider->transform();
}

GameObject& RaycastHit::gameObject() const {
  return collider->gameObject();
}

Transform& RaycastHit::transform() const {
  return collider->transform();
}

}  // namespace engine
