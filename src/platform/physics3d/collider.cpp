/*
 * Registers a collider with its device's physics world when world() is first called, and hands it
 * back to that world in OnDestroy and in the destructor.
 */
#include "platform/physics3d/collider.h"

#include "platform/engine/game_object.h"
#include "platform/physics3d/internal/world.h"
#include "platform/physics3d/physics3d.h"
#include "platform/physics3d/rigidbody.h"

namespace engine {

Collider::~Collider() {
  if (world_) world_->Unregister(*this);
}

physics3d_internal::World& Collider::world() const {
  if (!world_) {
    world_ = Physics3D::Ensure(device()).world_.get();
    world_->Register(const_cast<Collider&>(*this));
  }
  return *world_;
}

void Collider::Awake() {
  world();
}

void Collider::OnDestroy() {
  if (world_) world_->ColliderDestroyed(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Starts at the collider's own object, so a body there wins over one further up.
  for (Transform* t = &transform(); t; t = t->parent()) {
    if (Rigidbody* body = t->gameObject().GetComponent<Rigidbody>()) return body;
  }
  return nullptr;
}

}  // namespace engine
