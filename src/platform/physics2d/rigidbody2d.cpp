/*
 * Connects a rigidbody component to its simulated Box2D body. The accessors go through Simulated,
 * which lets World::Prepare apply outstanding edits first, so a constraint set just before
 * SetVelocity already counts. Moves are stored as requests and carried out by the next sync or
 * Prepare. A destroyed component reads as zero velocity, and its pose comes from the transform.
 */
#include "platform/physics2d/rigidbody2d.h"

#include "platform/engine/transform.h"
#include "platform/physics2d/internal/conversions.h"
#include "platform/physics2d/internal/world.h"
#include "platform/physics2d/physics2d.h"

namespace engine {

using physics2d_internal::BodyState;
using physics2d_internal::ToB2;
using physics2d_internal::ToGlm;

namespace {

// The simulated body behind `rigidbody`, brought up to date with its settings; null once destroyed.
BodyState* Simulated(const Rigidbody2D& rigidbody, physics2d_internal::World& world, BodyState* state) {
  if (!rigidbody.IsAlive() || !state) return nullptr;
  return &world.Prepare(rigidbody);
}

b2Vec2 WithoutFrozenAxes(b2Vec2 v, RigidbodyConstraints2D constraints) {
  if (HasAny(constraints, RigidbodyConstraints2D::kFreezePositionX)) v.x = 0;
  if (HasAny(constraints, RigidbodyConstraints2D::kFreezePositionY)) v.y = 0;
  return v;
}

}  // namespace

Rigidbody2D::~Rigidbody2D() {
  // After OnDestroy the state is already gone and Unregister returns at once; a world that died
  // first has cleared world_.
  if (world_) world_->Unregister(*this);
}

physics2d_internal::World& Rigidbody2D::world() const {
  // Registers on first use, so an accessor called before Awake works too.
  if (!world_) {
    world_ = Physics2D::Ensure(device()).world_.get();
    world_->Register(const_cast<Rigidbody2D&>(*this));
  }
  return *world_;
}

void Rigidbody2D::Awake() {
  world();
}

void Rigidbody2D::OnDestroy() {
  if (world_) world_->BodyDestroyed(*this);
}

glm::vec2 Rigidbody2D::velocity() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? ToGlm(s->body->GetLinearVelocity()) : glm::vec2(0.0f);
}

void Rigidbody2D::SetVelocity(const glm::vec2& v) {
  BodyState* s = Simulated(*this, world(), state_);
  // Prepare has just refreshed s->frozen. Velocity along a frozen axis is dropped instead of being
  // left for the joint to fight.
  if (s) s->body->SetLinearVelocity(WithoutFrozenAxes(ToB2(v), s->frozen));
}

float Rigidbody2D::angularVelocity() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? s->body->GetAngularVelocity() : 0.0f;
}

void Rigidbody2D::SetAngularVelocity(float w) {
  BodyState* s = Simulated(*this, world(), state_);
  if (s && !s->applied.fixedRotation) s->body->SetAngularVelocity(w);
}

void Rigidbody2D::AddForce(const glm::vec2& force, ForceMode2D mode) {
  BodyState* s = Simulated(*this, world(), state_);
  // An inactive object's body may be disabled, and kinematic bodies do not respond to forces.
  if (!s || !s->body->IsEnabled() || s->applied.isKinematic) return;
  const b2Vec2 f = WithoutFrozenAxes(ToB2(force), s->frozen);
  if (mode == ForceMode2D::kForce) {
    s->body->ApplyForceToCenter(f, true);
  } else {
    // An impulse changes the velocity at once: 2 on a mass of 4 adds 0.5. A force acts over the
    // next step instead.
    s->body->ApplyLinearImpulseToCenter(f, true);
  }
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  BodyState* s = Simulated(*this, world(), state_);
  if (!s || !s->body->IsEnabled() || s->applied.isKinematic) return;
  if (mode == ForceMode2D::kForce) {
    s->body->ApplyTorque(torque, true);
  } else {
    s->body->ApplyAngularImpulse(torque, true);
  }
}

bool Rigidbody2D::IsSleeping() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s && s->body->IsEnabled() && !s->body->IsAwake();
}

void Rigidbody2D::WakeUp() {
  if (BodyState* s = Simulated(*this, world(), state_)) s->body->SetAwake(true);
}

void Rigidbody2D::Sleep() {
  // Box2D's sleep also zeroes the velocities.
  if (BodyState* s = Simulated(*this, world(), state_)) s->body->SetAwake(false);
}

glm::vec2 Rigidbody2D::position() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? ToGlm(s->body->GetPosition()) : glm::vec2(transform().position());
}

float Rigidbody2D::rotation() const {
  const BodyState* s = Simulated(*this, world(), state_);
  return s ? s->body->GetAngle() : physics2d_internal::ZAngle(transform().rotation());
}

void Rigidbody2D::MovePosition(const glm::vec2& target) {
  // Only stored here. ApplyPose later turns it into a one-step velocity for a kinematic body or a
  // jump for a dynamic one.
  if (BodyState* s = Simulated(*this, world(), state_)) s->movePosition = target;
}

void Rigidbody2D::MoveRotation(float radians) {
  if (BodyState* s = Simulated(*this, world(), state_)) s->moveRotation = radians;
}

}  // namespace engine
