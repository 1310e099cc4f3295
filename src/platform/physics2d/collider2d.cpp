/*
 * Ties a collider to its device's physics world: the first call of world() registers it and caches
 * the pointer, which later calls return. Awake makes that call.
 */
#include "platform/physics2d/collider2d.h"

#include "platform/engine/game_object.h"
#include "platform/physics2d/internal/world.h"
#include "platform/physics2d/physics2d.h"
#include "platform/physics2d/rigidbody2d.h"

namespace engine {

Collider2D::~Collider2D() {
  if (world_) world_->Unregister(*this);
}

physics2d_internal::World& Collider2D::world() const {
  if (!world_) {
    world_ = Physics2D::Ensure(device()).world_.get();
    world_->Register(const_cast<Collider2D&>(*this));
  }
  return *world_;
}

void Collider2D::Awake() {
  world();
}

void Collider2D::OnDestroy() {
  if (world_) world_->ColliderDestroyed(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // The walk starts at the collider's own object, so a body there wins over one on a parent.
  for (Transform* t = &transform(); t; t = t->parent()) {
    if (Rigidbody2D* body = t->gameObject().GetComponent<Rigidbody2D>()) return body;
  }
  return nullptr;
}

}  // namespace engine
