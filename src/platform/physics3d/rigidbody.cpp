/*
 * Forwards a component's velocity, force, sleep and pose calls to its Bullet body. The calls go
 * through Simulated, which has the world sync this body first, so a setting changed just before
 * already counts. Without a live body, reads fall back to zero, false or the transform's pose, and
 * writes do nothing. Velocities set on a kinematic body and Move targets are only stored in the
 * body's state.
 */
#include "platform/physics3d/rigidbody.h"

#include "platform/engine/transform.h"
#include "platform/physics3d/internal/shapes.h"
#include "platform/physics3d/internal/world.h"
#include "platform/physics3d/physics3d.h"

namespace engine {

using physics3d_internal::BodyState;
using physics3d_internal::ToBt;
using physics3d_internal::ToGlm;

namespace {

// The simulated body behind `rigidbody`, brought up to date with its settings; null once destroyed.
BodyState* Simulated(const Rigidbody& rigidbody, physics3d_internal::World& world, BodyState* state) {
  // Liveness is tested before Prepare, which can create the body, so a call on a destroyed
  // component does not bring one back.
  if (!rigidbody.IsAlive() || !state) return nullptr;
  return &world.Prepare(rigidbody);
}

}  // namespace

Rigidbody::~Rigidbody() {
  if (world_) world_->Unregister(*this);
}

physics3d_internal::World& Rigidbody::world() const {
  // The first call finds or adds the device's world and registers; later calls return the cached
  // pointer, so registration happens once.
  if (!world_) {
    world_ = Physics3D::Ensure(device()).world_.get();
    world_->Register(const_cast<Rigidbody&>(*this));
  }
  return *world_;
}

void Rigidbody::Awake() {
  world();
}

void Rigidbody::OnDestroy() {
  // Reads world_ directly, since world() would create and register a body just to destroy it.
  if (world_) world_->BodyDestroyed(*this);
}

glm::vec3 Rigidbody::velocity() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? ToGlm(s->body->getLinearVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  BodyState* s = Simulated(*this, world(), state_);
  if (!s) return;
  // The value waits here until the body turns dynamic; meanwhile velocity() still returns Bullet's
  // own value.
  if (s->applied.isKinematic) {
    s->releaseVelocity = v;
    return;
  }
  btRigidBody& b = *s->body;
  // With a linear factor of (0, 1, 1), (3, 2, 0) becomes (0, 2, 0). A zero result wakes nothing,
  // so stopping a sleeping body leaves it asleep.
  const btVector3 value = ToBt(v) * b.getLinearFactor();
  b.setLinearVelocity(value);
  if (!value.isZero()) b.activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? ToGlm(s->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  BodyState* s = Simulated(*this, world(), state_);
  if (!s) return;
  if (s->applied.isKinematic) {
    s->releaseAngular = w;
    return;
  }
  btRigidBody& b = *s->body;
  const btVector3 value = ToBt(w) * b.getAngularFactor();
  b.setAngularVelocity(value);
  if (!value.isZero()) b.activate(true);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  BodyState* s = Simulated(*this, world(), state_);
  if (!s || !s->inWorld || s->applied.isKinematic) return;
  btRigidBody& b = *s->body;
  const btVector3 f = ToBt(force);
  // Bullet integrates forces of sleeping bodies never: wake first.
  b.activate(true);
  // For mass 2, step 0.02 and an input of 10, the speed gained is 0.1 as force, 0.2 as
  // acceleration, 5 as impulse and 10 as velocity change.
  switch (mode) {
    case ForceMode::kForce:
      b.applyCentralForce(f);
      break;
    case ForceMode::kAcceleration:
      b.applyCentralForce(f * b.getMass());
      break;
    case ForceMode::kImpulse:
      b.applyCentralImpulse(f);
      break;
    case ForceMode::kVelocityChange:
      // setLinearVelocity does not apply the linear factor as the apply calls do, so it is
      // multiplied in here.
      b.setLinearVelocity(b.getLinearVelocity() + f * b.getLinearFactor());
      break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  BodyState* s = Simulated(*this, world(), state_);
  if (!s || !s->inWorld || s->applied.isKinematic) return;
  btRigidBody& b = *s->body;
  const btVector3 t = ToBt(torque);
  b.activate(true);
  switch (mode) {
    case ForceMode::kForce:
      b.applyTorque(t);
      break;
    case ForceMode::kAcceleration:
      // Torque is inertia times angular acceleration; Bullet keeps the inverse world tensor, so it
      // is inverted back.
      b.applyTorque(b.getInvInertiaTensorWorld().inverse() * t);
      break;
    case ForceMode::kImpulse:
      b.applyTorqueImpulse(t);
      break;
    case ForceMode::kVelocityChange:
      b.setAngularVelocity(b.getAngularVelocity() + t * b.getAngularFactor());
      break;
  }
}

bool Rigidbody::IsSleeping() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s && s->inWorld && s->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  BodyState* s = Simulated(*this, world(), state_);
  if (s && !s->applied.isKinematic) s->body->activate(true);
}

void Rigidbody::Sleep() {
  BodyState* s = Simulated(*this, world(), state_);
  if (!s || s->applied.isKinematic) return;
  // Changing the activation state leaves velocities untouched, so without this a later wake would
  // resume the old motion.
  s->body->setLinearVelocity(btVector3(0, 0, 0));
  s->body->setAngularVelocity(btVector3(0, 0, 0));
  s->body->setActivationState(ISLAND_SLEEPING);
}

glm::vec3 Rigidbody::position() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? ToGlm(s->body->getWorldTransform().getOrigin()) : transform().position();
}

glm::quat Rigidbody::rotation() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? ToGlm(s->body->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::MovePosition(const glm::vec3& target) {
  // position() does not change through this call, and a second target given before the first is
  // used replaces it.
  if (BodyState* s = Simulated(*this, world(), state_)) s->movePosition = target;
}

void Rigidbody::MoveRotation(const glm::quat& target) {
  if (BodyState* s = Simulated(*this, world(), state_)) s->moveRotation = glm::normalize(target);
}

}  // namespace engine
