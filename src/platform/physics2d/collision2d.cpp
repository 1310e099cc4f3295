/*
 * Both report types reach the object and transform through `collider`, so that Ref must still
 * point at a living collider.
 */
#include "platform/physics2d/collision2d.h"

#include "platform/engine/game_object.h"
#include "platform/physics2d/collider2d.h"

namespace engine {

GameObject& Collision2D::gameObject() const {
  return collider->gameObject();
}

Transform& Collision2D::transform() const {
  return collider->transform();
}

GameObject& RaycastHit2D::gameObject() const {
  return collider->gameObject();
}

Transform& RaycastHit2D::transform() const {
  return collider->transform();
}

}  // namespace engine
