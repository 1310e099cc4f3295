/*
 * Keeps a Bullet world in step with the components registered in it. Sync attaches colliders to
 * their bodies or makes static objects of them, then gives bodies their shape, settings and pose.
 * Step advances by one fixed step, writes poses back to the transforms and collects reports; it
 * does not sync by itself, so Sync has to come first. Bullet objects point at a Handle inside a
 * BodyState or ColliderState, which is how Resolve gets from a contact or ray hit to its collider.
 * The states are held by unique_ptr so that these addresses hold while the lists grow.
 */
#include "platform/physics3d/internal/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/physics3d/internal/dynamics_world.h"
#include "platform/physics3d/internal/shapes.h"

namespace engine::physics3d_internal {
namespace {

const Handle* HandleOf(const btCollisionObject* object) {
  return object ? static_cast<const Handle*>(object->getUserPointer()) : nullptr;
}

const Handle* HandleOf(const btBroadphaseProxy* proxy) {
  return HandleOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

bool IsTrigger(const Handle& h) {
  return h.collider && h.collider->key.isTrigger;
}

bool IsDynamicBody(const Handle& h) {
  // A trigger on a body has both handle fields set, so `!h.collider` is what singles out the body
  // itself.
  return h.body && !h.collider && !h.body->applied.isKinematic;
}

// Pairs are made only where a report or a response can come of them: never within one body, never
// between two static colliders, and between bodies that cannot move each other only for triggers.
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const Handle* a = HandleOf(proxy0);
    const Handle* b = HandleOf(proxy1);
    if (!a || !b) return false;
    if (a->body && a->body == b->body) return false;
    if (!a->body && !b->body) return false;
    // Comes before the dynamic test so that a trigger on a kinematic body still detects static
    // colliders.
    if (IsTrigger(*a) || IsTrigger(*b)) return true;
    return IsDynamicBody(*a) || IsDynamicBody(*b);
  }
};

// Bullet's per-step damping is v *= (1 - d)^h; the game's drag is v *= 1 / (1 + drag * h).
btScalar BulletDamping(float drag, double step) {
  if (drag <= 0 || step <= 0) return 0;
  // Solving (1 - d)^h = 1 / (1 + drag * h) for d gives 1 - (1 + drag * h)^(-1 / h). With drag 1
  // and h 0.5, d is 1 - 1.5^-2 = 0.556, and 0.444^0.5 is 0.667, which is 1 / 1.5.
  const double factor = std::pow(1.0 + drag * step, -1.0 / step);
  return static_cast<btScalar>(std::clamp(1.0 - factor, 0.0, 1.0));
}

// Bullet multiplies by these per axis, so freezing y alone gives (1, 0, 1).
btVector3 Factors(RigidbodyConstraints constraints, RigidbodyConstraints x, RigidbodyConstraints y,
                  RigidbodyConstraints z) {
  return btVector3(HasAny(constraints, x) ? 0 : 1, HasAny(constraints, y) ? 0 : 1,
                   HasAny(constraints, z) ? 0 : 1);
}

// Inertia of a shapeless body: a solid sphere of radius 0.5.
btVector3 ShapelessInertia(btScalar mass) {
  // 2/5 * m * r^2 with r = 0.5 is 0.1 * m.
  const btScalar i = btScalar(0.1) * mass;
  return btVector3(i, i, i);
}

}  // namespace

World::World()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      pairFilter_(std::make_unique<PairFilter>()),
      world_(std::make_unique<DynamicsWorld>(*this, dispatcher_.get(), broadphase_.get(), solver_.get(),
                                             configuration_.get())) {
  world_->getPairCache()->setOverlapFilterCallback(pairFilter_.get());
  world_->setGravity(ToBt(gravity_));
  // Two friction axes per contact, and cached axes honoured where a body has cone friction off
  // (BeforeSolve sets them). Warm starting stays on: it also writes each point's impulse back, which
  // the collision reports read.
  world_->getSolverInfo().m_solverMode |=
      SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
  world_->getDispatchInfo().m_useContinuous = true;
}

World::~World() {
  // Components normally leave first; anything still registered is taken out of Bullet before the
  // world goes, and its component forgets the world.
  for (auto& c : colliders_) {
    // A broadphase handle shows that an object is in the world; a body's trigger object has none
    // until AddBody puts it in.
    if (c->object && c->object->getBroadphaseHandle()) world_->removeCollisionObject(c->object.get());
    c->collider->state_ = nullptr;
    c->collider->world_ = nullptr;
  }
  for (auto& b : bodies_) {
    if (b->inWorld) world_->removeRigidBody(b->body.get());
    b->rigidbody->state_ = nullptr;
    b->rigidbody->world_ = nullptr;
  }
}

// Bodies pick up a changed gravity or step in ApplySettings, which compares both with the values
// last applied to them. A step of zero or less leaves the former one in place.
void World::Configure(const glm::vec3& gravity, float bounceThreshold, int iterations, double step) {
  if (gravity != gravity_) {
    gravity_ = gravity;
    world_->setGravity(ToBt(gravity));
  }
  auto& info = world_->getSolverInfo();
  info.m_restitutionVelocityThreshold = bounceThreshold;
  info.m_numIterations = std::max(1, iterations);
  if (step > 0) step_ = step;
}

// ---- registration ----

BodyState& World::Register(Rigidbody& rigidbody) {
  assert(!rigidbody.state_);
  auto state = std::make_unique<BodyState>();
  BodyState& s = *state;
  s.rigidbody = &rigidbody;
  s.id = nextId_++;
  s.handle.body = &s;
  s.emptyShape = std::make_unique<btEmptyShape>();
  // The floor keeps the mass above zero, which Bullet would take for a static body.
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rigidbody.mass, 1e-4f), nullptr, s.emptyShape.get(),
                                                ShapelessInertia(rigidbody.mass));
  s.body = std::make_unique<btRigidBody>(info);
  s.body->setUserPointer(&s.handle);
  s.body->setWorldTransform(WorldPose(rigidbody.transform()));
  s.body->setInterpolationWorldTransform(s.body->getWorldTransform());
  // Recording the signature now keeps ApplyPose from taking the starting pose for a teleport.
  s.poseSignature = PoseSignature(rigidbody.transform());
  rigidbody.state_ = &s;
  bodies_.push_back(std::move(state));
  return s;
}

void World::Unregister(Rigidbody& rigidbody) {
  BodyState* s = rigidbody.state_;
  if (!s) return;
  RemoveBody(*s);
  // Its colliders are re-homed at the next sync: to another body up the hierarchy, or static.
  const std::vector<ColliderState*> colliders = s->colliders;
  // Walks a copy, because DetachCollider erases each entry from s->colliders.
  for (ColliderState* c : colliders) DetachCollider(*c);
  rigidbody.state_ = nullptr;
  // Frees s together with its Bullet body and shapes, so it comes after the last use of them.
  std::erase_if(bodies_, [s](const std::unique_ptr<BodyState>& b) { return b.get() == s; });
}

void World::BodyDestroyed(Rigidbody& rigidbody) {
  Unregister(rigidbody);
}

ColliderState& World::Register(Collider& collider) {
  assert(!collider.state_);
  auto state = std::make_unique<ColliderState>();
  ColliderState& s = *state;
  s.collider = &collider;
  s.id = nextId_++;
  s.handle.collider = &s;
  collider.state_ = &s;
  colliders_.push_back(std::move(state));
  return s;
}

void World::Unregister(Collider& collider) {
  ColliderState* s = collider.state_;
  // The state is already null when the destructor follows an OnDestroy that unregistered the
  // collider.
  if (!s) return;
  DetachCollider(*s);
  reports_.Forget(s->id);
  collider.state_ = nullptr;
  std::erase_if(colliders_, [s](const std::unique_ptr<ColliderState>& c) { return c.get() == s; });
}

void World::ColliderDestroyed(Collider& collider) {
  ColliderState* s = collider.state_;
  if (!s) return;
  reports_.ReportDeparture(collider, s->id, [&] { Unregister(collider); });
}

BodyState* World::StateOf(Rigidbody& rigidbody) {
  // A collider can be synced before its body has registered itself; the body is then registered
  // here.
  if (!rigidbody.state_) {
    assert(!rigidbody.world_ || rigidbody.world_ == this);
    rigidbody.world_ = this;
    Register(rigidbody);
  }
  return rigidbody.state_;
}

// ---- sync ----

void World::Sync() {
  // Colliders go first because they decide the bodies' shapes: attaching or detaching one marks
  // its owner dirty, and SyncBody rebuilds it in the same pass. A body that StateOf registers in
  // the first loop is also handled by the second.
  for (std::size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
  for (std::size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
}

// Updates one body for a call between steps, without a full Sync if its shape is current. Needs
// state_ to be set. Edited collider fields do not set shapeDirty by themselves; SyncCollider has
// to notice them.
BodyState& World::Prepare(const Rigidbody& rigidbody) {
  BodyState& s = *rigidbody.state_;
  if (!rigidbody.gameObject().activeInHierarchy()) return s;  // stays out of the world: nothing to do
  if (s.shapeDirty || !s.inWorld) {
    // New, or its colliders changed: the whole scene decides its shape.
    Sync();
  } else {
    ApplySettings(s);
    ApplyPose(s);
  }
  return s;
}

void World::SyncCollider(ColliderState& s) {
  Collider& c = *s.collider;
  // The material is not part of the key: a new friction value needs no new shape, and BeforeSolve
  // reads this copy.
  s.material = c.material;
  const bool wanted = c.IsAlive() && c.enabled && c.gameObject().activeInHierarchy();
  if (!wanted) {
    if (s.attached) DetachCollider(s);
    return;
  }
  Rigidbody* rigidbody = c.attachedRigidbody();
  BodyState* owner = rigidbody ? StateOf(*rigidbody) : nullptr;
  const ShapeKey key = DescribeCollider(c, owner, rigidbody ? &rigidbody->transform() : nullptr);
  // An equal key keeps the existing Bullet shape. Any difference, such as a sphere's radius going
  // from 0.5 to 1, detaches and attaches again, which for a body means a rebuild.
  if (s.attached && s.key == key) {
    if (!owner) PlaceStatic(s);
    return;
  }
  if (s.attached) DetachCollider(s);
  AttachCollider(s, key);
}

void World::AttachCollider(ColliderState& s, const ShapeKey& key) {
  s.key = key;
  s.attached = true;
  // A body's collider only joins the owner's list here; RebuildBodyShape makes its Bullet shape
  // later. A static one gets its own object below.
  if (BodyState* owner = key.owner) {
    s.handle.body = owner;
    // Sorting by id makes the child order independent of the order of attaching: 5 goes between 3
    // and 8.
    auto at = std::lower_bound(owner->colliders.begin(), owner->colliders.end(), &s,
                               [](const ColliderState* a, const ColliderState* b) { return a->id < b->id; });
    owner->colliders.insert(at, &s);
    owner->shapeDirty = true;
    return;
  }
  s.handle.body = nullptr;
  s.shape = MakeShape(key);
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  s.object->setUserPointer(&s.handle);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (key.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  s.object->setCollisionFlags(flags);
  // Clearing the signature makes PlaceStatic write the pose, and placing before AddObject gives
  // the broadphase the right bounds from the start.
  s.poseSignature = 0;
  PlaceStatic(s);
  AddObject(*s.object);
}

void World::DetachCollider(ColliderState& s) {
  if (s.object) {
    if (s.object->getBroadphaseHandle()) world_->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  s.shape.reset();
  if (BodyState* owner = s.key.owner) {
    std::erase(owner->colliders, &s);
    // The entry becomes null instead of being erased because a compound's child indices are
    // positions in `solids`. Closing the gap would make Resolve name the wrong collider until the
    // rebuild.
    std::replace(owner->solids.begin(), owner->solids.end(), &s, static_cast<ColliderState*>(nullptr));
    owner->shapeDirty = true;
  }
  s.attached = false;
  s.key = ShapeKey{};
  s.handle.body = nullptr;
}

void World::PlaceStatic(ColliderState& s) {
  const Transform& t = s.collider->transform();
  const std::uint64_t signature = PoseSignature(t);
  if (signature == s.poseSignature) return;
  s.poseSignature = signature;
  const btTransform pose = WorldPose(t);
  // The offset is scaled but not yet rotated. For an object at (10, 0, 0) turned 90 degrees about
  // y, an offset of (1, 0, 0) puts the shape at (10, 0, -1).
  s.object->setWorldTransform(btTransform(pose.getRotation(), pose(ToBt(s.key.offset))));
  if (s.object->getBroadphaseHandle()) world_->updateSingleAabb(s.object.get());
}

void World::AddObject(btCollisionObject& object) {
  // The group and mask shut nothing out here; PairFilter chooses the pairs.
  world_->addCollisionObject(&object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void World::AddBody(BodyState& s) {
  if (s.inWorld) return;
  world_->addRigidBody(s.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  for (ColliderState* c : s.colliders) {
    if (c->object && !c->object->getBroadphaseHandle()) AddObject(*c->object);
  }
  s.inWorld = true;
}

void World::RemoveBody(BodyState& s) {
  if (!s.inWorld) return;
  world_->removeRigidBody(s.body.get());
  for (ColliderState* c : s.colliders) {
    if (c->object && c->object->getBroadphaseHandle()) world_->removeCollisionObject(c->object.get());
  }
  s.inWorld = false;
}

void World::SyncBody(BodyState& s) {
  Rigidbody& r = *s.rigidbody;
  const bool wanted = r.IsAlive() && r.gameObject().activeInHierarchy();
  if (!wanted) {
    RemoveBody(s);
    return;
  }
  // The order matters. Mass and sweep radius come from the shape, so it is built first; Bullet
  // reads the kinematic and gravity flags when a body is added, so settings precede AddBody.
  if (s.shapeDirty) RebuildBodyShape(s);
  ApplySettings(s);
  AddBody(s);
  ApplyPose(s);
  for (ColliderState* c : s.colliders) {
    if (!c->object) continue;
    // Bullet does not tie trigger objects to the body, so each sync carries them along: the body's
    // pose times the collider's pose within it.
    c->object->setWorldTransform(s.body->getWorldTransform() * LocalPose(c->key));
    if (c->object->getBroadphaseHandle()) world_->updateSingleAabb(c->object.get());
  }
}

void World::RebuildBodyShape(BodyState& s) {
  const bool wasInWorld = s.inWorld;
  RemoveBody(s);
  for (ColliderState* c : s.colliders) {
    c->object.reset();
    c->shape.reset();
  }
  // Reads the wanted kind, not the applied one, because SyncBody rebuilds the shape before
  // ApplySettings has taken over a change.
  const bool kinematic = s.rigidbody->isKinematic;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  s.solids.clear();
  for (ColliderState* c : s.colliders) {
    if (c->key.isTrigger) {
      // A trigger moves with the body as its own object, so the body keeps its contact response.
      c->shape = MakeShape(c->key);
      c->object = std::make_unique<btCollisionObject>();
      c->object->setCollisionShape(c->shape.get());
      c->object->setUserPointer(&c->handle);
      c->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
      c->object->forceActivationState(DISABLE_DEACTIVATION);
      continue;
    }
    if (c->key.shape == ColliderShape::kPlane && !kinematic) {
      c->collider->device().log().warn("physics: a plane collider on '{}' is left out of its dynamic body",
                                       c->collider->gameObject().name);
      continue;
    }
    s.solids.push_back(c);
  }

  // A body without solids keeps the empty shape: it still moves but touches nothing.
  btCollisionShape* shape = s.emptyShape.get();
  s.directShape = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  s.derivedCcdRadius = 0;
  const bool single = s.solids.size() == 1 && s.solids[0]->key.onBodyObject &&
                      s.solids[0]->key.offset == glm::vec3(0.0f) &&
                      s.solids[0]->key.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // A lone collider at the body's origin is used directly, which ApplySettings requires for the
  // continuous sweep. With an offset or rotation it goes into a compound, since the plain shape
  // cannot carry a pose of its own.
  if (single) {
    shapes.push_back(MakeShape(s.solids[0]->key));
    shape = s.directShape = shapes.back().get();
    s.derivedCcdRadius = DerivedCcdRadius(s.solids[0]->key);
  } else if (!s.solids.empty()) {
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.solids.size()));
    // Children are added in the order of `solids`, so the child index in a contact is an index
    // into that list.
    for (ColliderState* c : s.solids) {
      shapes.push_back(MakeShape(c->key));
      compound->addChildShape(LocalPose(c->key), shapes.back().get());
    }
    shape = compound.get();
  }
  s.body->setCollisionShape(shape);
  // The old shapes go only now: the body is out of the world and no longer points at them.
  s.compound = std::move(compound);
  s.childShapes = std::move(shapes);
  s.shapeDirty = false;
  s.applied.shapeChanged = true;
  if (wasInWorld) AddBody(s);
}

// Hands Bullet mostly what differs from the values last applied. The kind is settled first because
// the mass depends on it, and a new mass or shape then also renews gravity, axis factors and the
// sweep.
void World::ApplySettings(BodyState& s) {
  Rigidbody& r = *s.rigidbody;
  AppliedSettings& a = s.applied;
  btRigidBody& b = *s.body;

  if (r.isKinematic != a.isKinematic) {
    const bool wasInWorld = s.inWorld;
    // The pair filter and Bullet's list of moving bodies read the kind when a body is added.
    RemoveBody(s);
    if (r.isKinematic) {
      s.releaseVelocity = glm::vec3(0.0f);
      s.releaseAngular = glm::vec3(0.0f);
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
      b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      // It takes the forcing call to end DISABLE_DEACTIVATION; setActivationState leaves that
      // state alone.
      b.forceActivationState(ACTIVE_TAG);
      b.setDeactivationTime(0);
      b.setLinearVelocity(ToBt(s.releaseVelocity));
      b.setAngularVelocity(ToBt(s.releaseAngular));
      s.releaseVelocity = glm::vec3(0.0f);
      s.releaseAngular = glm::vec3(0.0f);
      // The motion it had as a kinematic body starts from its current pose.
      b.setInterpolationWorldTransform(b.getWorldTransform());
    }
    // Must be set before AddBody, because PairFilter reads the applied kind when pairs are made.
    a.isKinematic = r.isKinematic;
    a.shapeChanged = true;
    // A plane is part of a kinematic body only.
    for (ColliderState* c : s.colliders) {
      if (c->key.shape == ColliderShape::kPlane) s.shapeDirty = true;
    }
    if (s.shapeDirty) RebuildBodyShape(s);
    if (wasInWorld) AddBody(s);
  }

  const bool massChanged = a.shapeChanged || r.mass != a.mass;
  if (massChanged) {
    if (a.isKinematic) {
      b.setMassProps(0, btVector3(0, 0, 0));
      // Bullet marks a massless body static; a kinematic body must stay in its list of moving bodies.
      b.setCollisionFlags((b.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                          btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      const btScalar mass = std::max(r.mass, 1e-4f);
      btVector3 inertia = ShapelessInertia(mass);
      // btEmptyShape cannot work out an inertia, so a shapeless body keeps ShapelessInertia.
      if (s.directShape || s.compound) b.getCollisionShape()->calculateLocalInertia(mass, inertia);
      b.setMassProps(mass, inertia);
    }
    b.updateInertiaTensor();
    a.mass = r.mass;
  }

  if (massChanged || r.useGravity != a.useGravity || gravity_ != a.gravity) {
    if (r.useGravity) {
      b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      b.setGravity(ToBt(gravity_));
    } else {
      // Without the flag, addRigidBody and the world's own setGravity would give the body gravity
      // again.
      b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      b.setGravity(btVector3(0, 0, 0));
    }
    a.useGravity = r.useGravity;
    a.gravity = gravity_;
  }

  // The damping is derived from the step too, so a new step length needs new values even for the
  // same drag.
  if (r.drag != a.drag || r.angularDrag != a.angularDrag || step_ != a.step) {
    b.setDamping(BulletDamping(r.drag, step_), BulletDamping(r.angularDrag, step_));
    a.drag = r.drag;
    a.angularDrag = r.angularDrag;
    a.step = step_;
  }

  if (r.constraints != a.constraints || massChanged) {
    using C = RigidbodyConstraints;
    const btVector3 linear =
        Factors(r.constraints, C::kFreezePositionX, C::kFreezePositionY, C::kFreezePositionZ);
    const btVector3 angular =
        Factors(r.constraints, C::kFreezeRotationX, C::kFreezeRotationY, C::kFreezeRotationZ);
    b.setLinearFactor(linear);
    b.setAngularFactor(angular);
    // Bullet scales impulses by the factors but integrates whatever velocity the body has.
    b.setLinearVelocity(b.getLinearVelocity() * linear);
    b.setAngularVelocity(b.getAngularVelocity() * angular);
    a.constraints = r.constraints;
  }

  if (r.sleepLinearThreshold != a.sleepLinear || r.sleepAngularThreshold != a.sleepAngular) {
    b.setSleepingThresholds(r.sleepLinearThreshold, r.sleepAngularThreshold);
    a.sleepLinear = r.sleepLinearThreshold;
    a.sleepAngular = r.sleepAngularThreshold;
  }
  s.sleepTime = r.sleepTime;
  s.coneFriction = r.useConeFriction;

  if (massChanged || r.continuousCollision != a.continuous || r.ccdRadius != a.ccdRadius) {
    const float radius = r.ccdRadius > 0 ? r.ccdRadius : s.derivedCcdRadius;
    if (r.continuousCollision && !a.isKinematic && s.directShape && radius > 0) {
      b.setCcdSweptSphereRadius(radius);
      // The sweep starts once a step moves the body further than this: with radius 0.4, more than
      // 0.2 units. A threshold of 0 turns it off.
      b.setCcdMotionThreshold(0.5f * radius);
    } else {
      b.setCcdMotionThreshold(0);
    }
    a.continuous = r.continuousCollision;
    a.ccdRadius = r.ccdRadius;
  }
  a.shapeChanged = false;
}

void World::ApplyPose(BodyState& s) {
  Transform& t = s.rigidbody->transform();
  btRigidBody& b = *s.body;
  if (s.applied.isKinematic) {
    // Bullet derives the kinematic body's velocity from the pose it had at the last step and this one.
    const glm::vec3 p = s.movePosition.value_or(t.position());
    // The targets stay set here, so repeated syncs before the step give the same pose; Step writes
    // them to the transform and clears them.
    const glm::quat q = s.moveRotation.value_or(t.rotation());
    b.setWorldTransform(btTransform(ToBt(q), ToBt(p)));
    if (s.inWorld) world_->updateSingleAabb(&b);
    return;
  }
  const std::uint64_t signature = PoseSignature(t);
  // The transform is as last recorded. Going on would activate the body at every sync, and it
  // could never stay asleep.
  if (signature == s.poseSignature && !s.movePosition && !s.moveRotation) return;
  const glm::vec3 p = s.movePosition.value_or(t.position());
  const glm::quat q = s.moveRotation.value_or(t.rotation());
  const btTransform pose(ToBt(q), ToBt(p));
  b.setWorldTransform(pose);
  b.setInterpolationWorldTransform(pose);
  b.activate(true);
  if (s.inWorld) world_->updateSingleAabb(&b);
  if (s.movePosition || s.moveRotation) {
    t.SetPosition(p);
    t.SetRotation(q);
    s.movePosition.reset();
    s.moveRotation.reset();
  }
  // Taken after the writes above, which would otherwise look like another teleport at the next
  // sync.
  s.poseSignature = PoseSignature(t);
}

// ---- step ----

void World::Step() {
  // The step changes velocities and positions, so the earlier ones are kept for VelocityAt.
  for (auto& s : bodies_) {
    if (!s->inWorld) continue;
    s->preStepLinear = s->body->getLinearVelocity();
    s->preStepAngular = s->body->getAngularVelocity();
    s->preStepOrigin = s->body->getWorldTransform().getOrigin();
  }
  const auto h = static_cast<btScalar>(step_);
  // The elapsed time equals the fixed substep, so each call runs one substep of length h.
  world_->stepSimulation(h, 1, h);

  for (auto& s : bodies_) {
    if (!s->inWorld) continue;
    Transform& t = s->rigidbody->transform();
    if (s->applied.isKinematic) {
      if (s->movePosition) t.SetPosition(*s->movePosition);
      if (s->moveRotation) t.SetRotation(*s->moveRotation);
      s->movePosition.reset();
      s->moveRotation.reset();
    } else {
      // A sleeping body has not moved: leaving its transform alone keeps its change count still.
      if (s->body->getActivationState() == ISLAND_SLEEPING && s->preStepLinear.isZero() &&
          s->preStepAngular.isZero()) {
        // A body that fell asleep during this step may still have moved in it, hence the test of
        // its velocity before the step.
        continue;
      }
      const btTransform& pose = s->body->getWorldTransform();
      t.SetPosition(ToGlm(pose.getOrigin()));
      t.SetRotation(ToGlm(pose.getRotation()));
    }
    // Records the write made here, so ApplyPose does not take it for a teleport by game code.
    s->poseSignature = PoseSignature(t);
  }
  CollectReports();
}

btVector3 World::VelocityAt(const BodyState* body, const btVector3& point) const {
  if (!body) return btVector3(0, 0, 0);
  // Linear velocity plus spin cross lever arm: a spin of (0, 0, 2) at (0.5, 0, 0) from the origin
  // adds (0, 1, 0). A null body stands for a static collider and gives zero.
  return body->preStepLinear + body->preStepAngular.cross(point - body->preStepOrigin);
}

// Static colliders and triggers answer through their own handle, and a direct shape needs no
// index; only a compound uses childIndex. The result is null for a body without solids, an index
// out of range, or an entry that DetachCollider cleared since the last rebuild, so callers have to
// check it.
ColliderState* World::Resolve(const btCollisionObject* object, int childIndex) const {
  const Handle* h = HandleOf(object);
  if (!h) return nullptr;
  if (h->collider) return h->collider;
  if (!h->body || h->body->solids.empty()) return nullptr;
  if (h->body->directShape) return h->body->solids[0];
  if (childIndex < 0 || childIndex >= static_cast<int>(h->body->solids.size())) return nullptr;
  return h->body->solids[static_cast<std::size_t>(childIndex)];
}

}  // namespace engine::physics3d_internal
