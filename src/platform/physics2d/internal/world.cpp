/*
 * Mirrors the scene's rigidbodies and colliders in a Box2D world, steps it and writes the
 * resulting poses back to the transforms. Each component has a state object that remembers what
 * was last applied, so a sync compares the scene with that memory and changes Box2D where the two
 * differ. A collider's fixtures are rebuilt when its key changes, while a body's settings, pose
 * and frozen axes are adjusted in place. Pose signatures tell a scene edit from the simulation's
 * own write-back, so code that writes a transform here must record the signature afterwards.
 * Contacts raised during the step are handled once the poses are written.
 */
#include "platform/physics2d/internal/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/physics2d/internal/conversions.h"

namespace engine::physics2d_internal {

// Box2D's callbacks arrive inside the step, with the world locked: they are only recorded there.
class World::Listener final : public b2ContactListener {
 public:
  explicit Listener(World& world) : world_(world) {}
  void BeginContact(b2Contact* contact) override { world_.BeginContact(contact); }
  void EndContact(b2Contact* contact) override { world_.EndContact(contact); }

 private:
  World& world_;
};

class World::Filter final : public b2ContactFilter {
 public:
  explicit Filter(const World& world) : world_(world) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    // Both checks must agree. CreateFixtures leaves the Box2D filter data at its defaults, which
    // let everything collide, so in effect the world's own rule decides.
    return world_.ShouldCollide(a, b) && b2ContactFilter::ShouldCollide(a, b);
  }

 private:
  const World& world_;
};

World::World()
    : listener_(std::make_unique<Listener>(*this)),
      filter_(std::make_unique<Filter>(*this)),
      world_(std::make_unique<b2World>(b2Vec2(0, 0))) {
  // The b2World keeps these as raw pointers. It is declared after both owners in the class, so it
  // is destroyed before them.
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(filter_.get());
  // A default definition gives a static body. It has no fixtures and serves as the fixed end of
  // the freeze joints.
  b2BodyDef ground;
  ground_ = world_->CreateBody(&ground);
}

World::~World() {
  // Components normally leave first; anything still registered forgets the world, which frees every
  // Box2D object at once.
  for (auto& c : colliders_) {
    c->collider->state_ = nullptr;
    c->collider->world_ = nullptr;
  }
  for (auto& b : bodies_) {
    // With both pointers null, a rigidbody that outlives the world skips Unregister in its
    // destructor.
    b->rigidbody->state_ = nullptr;
    b->rigidbody->world_ = nullptr;
  }
}

void World::Configure(const glm::vec2& gravity, float velocityThreshold, int velocityIterations,
                      int positionIterations, double step) {
  world_->SetGravity(ToB2(gravity));
  velocityIterations_ = std::max(1, velocityIterations);
  positionIterations_ = std::max(1, positionIterations);
  // A step of zero or less keeps the previous value, because ApplyPose divides by it.
  if (step > 0) step_ = step;
  if (velocityThreshold != velocityThreshold_) {
    velocityThreshold_ = velocityThreshold;
    // Box2D copies the threshold into fixtures and again into contacts. Fixtures go first, since
    // each contact recomputes its value from its two fixtures; later fixtures read
    // velocityThreshold_ in CreateFixtures.
    for (auto& c : colliders_) {
      for (b2Fixture* f : c->fixtures) f->SetRestitutionThreshold(velocityThreshold);
    }
    for (b2Contact* contact = world_->GetContactList(); contact; contact = contact->GetNext()) {
      contact->ResetRestitutionThreshold();
    }
  }
}

// ---- registration ----

BodyState& World::Register(Rigidbody2D& rigidbody) {
  assert(!rigidbody.state_);
  auto state = std::make_unique<BodyState>();
  BodyState& s = *state;
  s.rigidbody = &rigidbody;
  s.id = nextId_++;
  const Transform& t = rigidbody.transform();
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position = ToB2(glm::vec2(t.position()));
  def.angle = ZAngle(t.rotation());
  def.enabled = false;  // enabled by the sync once its object is active
  // The state lives on the heap behind a unique_ptr, so this address stays valid when bodies_
  // grows.
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&s);
  s.body = world_->CreateBody(&def);
  // Recording the starting pose keeps the first ApplyPose and AfterStep from taking it for a
  // change.
  s.poseSignature = PoseSignature(t);
  s.writtenPosition = s.body->GetPosition();
  s.writtenAngle = s.body->GetAngle();
  rigidbody.state_ = &s;
  bodies_.push_back(std::move(state));
  return s;
}

void World::Unregister(Rigidbody2D& rigidbody) {
  BodyState* s = rigidbody.state_;
  if (!s) return;
  // A copy is needed because DetachCollider erases from s->colliders during the loop. The
  // colliders themselves stay registered, and the next sync attaches them again to whatever body
  // they then belong to.
  const std::vector<ColliderState*> colliders = s->colliders;
  for (ColliderState* c : colliders) DetachCollider(*c);
  if (s->freezeJoint) world_->DestroyJoint(s->freezeJoint);
  world_->DestroyBody(s->body);
  rigidbody.state_ = nullptr;
  std::erase_if(bodies_, [s](const std::unique_ptr<BodyState>& b) { return b.get() == s; });
}

void World::BodyDestroyed(Rigidbody2D& rigidbody) {
  Unregister(rigidbody);
}

// Only records the collider. Its fixtures appear in the next sync that finds it alive, enabled and
// active.
ColliderState& World::Register(Collider2D& collider) {
  assert(!collider.state_);
  auto state = std::make_unique<ColliderState>();
  ColliderState& s = *state;
  s.collider = &collider;
  s.id = nextId_++;
  collider.state_ = &s;
  colliders_.push_back(std::move(state));
  return s;
}

void World::Unregister(Collider2D& collider) {
  ColliderState* s = collider.state_;
  if (!s) return;
  DetachCollider(*s);
  const std::uint64_t id = s->id;
  reports_.Forget(id);
  // Destroying its fixtures queued their end; nobody is left to hear it.
  std::erase_if(contactEvents_,
                [id](const ContactEvent& e) { return e.key.first == id || e.key.second == id; });
  collider.state_ = nullptr;
  std::erase_if(colliders_, [s](const std::unique_ptr<ColliderState>& c) { return c.get() == s; });
}

void World::ColliderDestroyed(Collider2D& collider) {
  ColliderState* s = collider.state_;
  if (!s) return;
  // Unregister goes in as a callback, so the report code places it among its own steps; s dangles
  // once it has run.
  reports_.ReportDeparture(collider, s->id, [&] { Unregister(collider); });
}

// Registers the body on first sight, since a collider can be synced before its rigidbody has
// registered itself. Setting world_ here lets the rigidbody's destructor unregister it later.
BodyState* World::StateOf(Rigidbody2D& rigidbody) {
  if (!rigidbody.state_) {
    assert(!rigidbody.world_ || rigidbody.world_ == this);
    rigidbody.world_ = this;
    Register(rigidbody);
  }
  return rigidbody.state_;
}

// ---- sync ----

void World::Sync() {
  // Colliders go first: syncing one may register a new body or mark a body's mass dirty, and the
  // body pass then settles both in the same sync.
  for (std::size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
  for (std::size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
}

BodyState& World::Prepare(const Rigidbody2D& rigidbody) {
  // The rigidbody must already be registered, as state_ is dereferenced unchecked.
  BodyState& s = *rigidbody.state_;
  if (!rigidbody.gameObject().activeInHierarchy()) return s;  // stays out of the world: nothing to do
  if (!s.body->IsEnabled()) {
    // New or just activated: its colliders join it in the sync of the whole scene.
    Sync();
  } else {
    // An enabled body refreshes only its own state, in the same order as SyncBody. Collider edits
    // wait for the next full sync.
    ApplySettings(s);
    ApplyPose(s);
    ApplyFreeze(s);
  }
  return s;
}

void World::SyncCollider(ColliderState& s) {
  Collider2D& c = *s.collider;
  const bool wanted = c.IsAlive() && c.enabled && c.gameObject().activeInHierarchy();
  if (!wanted) {
    if (s.attached) DetachCollider(s);
    return;
  }
  Rigidbody2D* rigidbody = c.attachedRigidbody();
  BodyState* owner = rigidbody ? StateOf(*rigidbody) : nullptr;
  const FixtureKey key = DescribeCollider(c, owner, rigidbody ? &rigidbody->transform() : nullptr);
  if (s.attached && s.key == key) {
    // An owned collider moves with its body, but one without a rigidbody has to follow its own
    // transform.
    if (!owner) PlaceStatic(s);
    return;
  }
  // Detach before attaching: DetachCollider finds the old body through s.key, which AttachCollider
  // overwrites.
  if (s.attached) DetachCollider(s);
  AttachCollider(s, key);
}

void World::AttachCollider(ColliderState& s, const FixtureKey& key) {
  s.key = key;
  s.attached = true;
  if (BodyState* owner = key.owner) {
    // Attachment order can differ from id order, so the list is kept sorted on insertion: id 5
    // joining 3 and 7 lands between them.
    auto at = std::lower_bound(owner->colliders.begin(), owner->colliders.end(), &s,
                               [](const ColliderState* a, const ColliderState* b) { return a->id < b->id; });
    owner->colliders.insert(at, &s);
    CreateFixtures(s, *owner->body);
    // Adding or removing fixtures makes Box2D recompute the mass from density, so ApplyMass must
    // put the rigidbody's mass back.
    owner->applied.massDirty = true;
    return;
  }
  const Transform& t = s.collider->transform();
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = ToB2(glm::vec2(t.position()));
  def.angle = ZAngle(t.rotation());
  s.staticBody = world_->CreateBody(&def);
  s.poseSignature = PoseSignature(t);
  CreateFixtures(s, *s.staticBody);
}

void World::DetachCollider(ColliderState& s) {
  // Destroying a touching fixture calls EndContact at once; it is queued like the others.
  if (BodyState* owner = s.key.owner) {
    for (b2Fixture* f : s.fixtures) owner->body->DestroyFixture(f);
    std::erase(owner->colliders, &s);
    owner->applied.massDirty = true;
  } else if (s.staticBody) {
    // Box2D destroys the fixtures together with their body, so they need no calls of their own.
    world_->DestroyBody(s.staticBody);
  }
  s.fixtures.clear();
  s.staticBody = nullptr;
  s.attached = false;
  // Clearing the key also drops the owner pointer, which may be about to dangle when a body is
  // unregistered.
  s.key = FixtureKey{};
}

// Builds the fixtures from s.key, which must be set beforehand. CreateFixture clones the shape, so
// the shapes here can live on the stack.
void World::CreateFixtures(ColliderState& s, b2Body& body) {
  const FixtureKey& key = s.key;
  b2FixtureDef def;
  def.friction = key.friction;
  def.restitution = key.bounciness;
  def.restitutionThreshold = velocityThreshold_;
  // Triggers add no mass, so a collider's trigger state never changes how its body turns.
  def.density = key.isTrigger ? 0.0f : 1.0f;
  def.isSensor = key.isTrigger;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&s);
  switch (key.shape) {
    case Collider2DShape::kCircle: {
      b2CircleShape circle;
      circle.m_p = ToB2(key.offset);
      circle.m_radius = key.radius;
      def.shape = &circle;
      s.fixtures.push_back(body.CreateFixture(&def));
      break;
    }
    case Collider2DShape::kBox: {
      b2PolygonShape box;
      box.SetAsBox(key.halfExtents.x, key.halfExtents.y, ToB2(key.offset), key.angle);
      // The radius widens the box for collisions, but Box2D leaves it out of a polygon's mass and
      // inertia.
      box.m_radius = b2_polygonRadius + key.skin;
      def.shape = &box;
      s.fixtures.push_back(body.CreateFixture(&def));
      break;
    }
    case Collider2DShape::kEdge:
      // Four points give three edges; with fewer than two points there is no fixture at all.
      for (std::size_t i = 0; i + 1 < key.points.size(); ++i) {
        const glm::vec2 a = key.points[i];
        const glm::vec2 b = key.points[i + 1];
        if (glm::distance(a, b) < 1e-5f) continue;  // Box2D cannot orient an edge of no length
        b2EdgeShape edge;
        edge.SetTwoSided(ToB2(a), ToB2(b));
        edge.m_radius = b2_polygonRadius + key.skin;
        def.shape = &edge;
        s.fixtures.push_back(body.CreateFixture(&def));
      }
      break;
  }
}

void World::PlaceStatic(ColliderState& s) {
  const Transform& t = s.collider->transform();
  const std::uint64_t signature = PoseSignature(t);
  if (signature == s.poseSignature) return;
  s.poseSignature = signature;
  s.staticBody->SetTransform(ToB2(glm::vec2(t.position())), ZAngle(t.rotation()));
}

void World::SyncBody(BodyState& s) {
  Rigidbody2D& r = *s.rigidbody;
  const bool wanted = r.IsAlive() && r.gameObject().activeInHierarchy();
  if (!wanted) {
    if (s.body->IsEnabled()) s.body->SetEnabled(false);
    return;
  }
  // Settings come before enabling, so the body enters the simulation with its type and mass in
  // place. The freeze comes last because its joint is anchored at the position ApplyPose leaves.
  ApplySettings(s);
  if (!s.body->IsEnabled()) s.body->SetEnabled(true);
  ApplyPose(s);
  ApplyFreeze(s);
}

void World::ApplySettings(BodyState& s) {
  Rigidbody2D& r = *s.rigidbody;
  AppliedSettings& a = s.applied;
  b2Body& b = *s.body;
  if (r.isKinematic != a.isKinematic) {
    // Box2D keeps the velocity: a kinematic body moves by it, and keeps it when it becomes dynamic.
    b.SetType(r.isKinematic ? b2_kinematicBody : b2_dynamicBody);
    a.isKinematic = r.isKinematic;
    // SetType recomputes the mass from the fixtures, so the rigidbody's own mass must be applied
    // again.
    a.massDirty = true;
  }
  const bool fixedRotation = HasAny(r.constraints, RigidbodyConstraints2D::kFreezeRotation);
  if (fixedRotation != a.fixedRotation) {
    b.SetFixedRotation(fixedRotation);
    if (fixedRotation) b.SetAngularVelocity(0);
    a.fixedRotation = fixedRotation;
    // Box2D drops the inertia while rotation is fixed, so it has to be supplied again when the
    // rotation is released.
    a.massDirty = true;
  }
  if (r.mass != a.mass) a.massDirty = true;
  if (a.massDirty) ApplyMass(s);
  if (r.drag != a.drag) {
    // The clamp is for Box2D only. A drag of -2 is applied as 0 but remembered as -2, so the next
    // sync sees no change.
    b.SetLinearDamping(std::max(0.0f, r.drag));
    a.drag = r.drag;
  }
  if (r.angularDrag != a.angularDrag) {
    b.SetAngularDamping(std::max(0.0f, r.angularDrag));
    a.angularDrag = r.angularDrag;
  }
  if (r.gravityScale != a.gravityScale) {
    b.SetGravityScale(r.gravityScale);
    a.gravityScale = r.gravityScale;
  }
  if (r.continuousCollision != a.bullet) {
    b.SetBullet(r.continuousCollision);
    a.bullet = r.continuousCollision;
  }
}

void World::ApplyMass(BodyState& s) {
  AppliedSettings& a = s.applied;
  b2Body& b = *s.body;
  a.mass = s.rigidbody->mass;
  a.massDirty = false;
  // Box2D gives a kinematic body no mass. Turning dynamic marks the mass dirty again, which brings
  // it back here.
  if (a.isKinematic) return;
  // Box2D derives the centre and inertia from the fixtures (density 1); the mass is the body's own.
  b.ResetMassData();
  b2MassData data;
  b.GetMassData(&data);
  const float mass = std::max(a.mass, 1e-4f);
  if (data.mass > 0) {
    // Scaling inertia with mass keeps the distribution the shapes imply. A 2 by 1 box weighs 2 at
    // density 1, so a mass of 6 triples its inertia.
    data.I *= mass / data.mass;
  } else {
    data.center.SetZero();
    data.I = 0.125f * mass;  // a disc of radius 0.5
  }
  data.mass = mass;
  b.SetMassData(&data);
}

void World::ApplyPose(BodyState& s) {
  Transform& t = s.rigidbody->transform();
  b2Body& b = *s.body;
  const std::uint64_t signature = PoseSignature(t);
  // A difference means the scene moved the object since the last sync or write-back, so the
  // transform wins over the body.
  if (signature != s.poseSignature) {
    b.SetTransform(ToB2(glm::vec2(t.position())), ZAngle(t.rotation()));
    b.SetAwake(true);
    // The joint is still anchored at the old place and would pull the body back, so ApplyFreeze
    // must rebuild it.
    if (s.frozen != RigidbodyConstraints2D::kNone) s.freezeDirty = true;
  }
  if (s.movePosition || s.moveRotation) {
    const glm::vec2 target = s.movePosition.value_or(ToGlm(b.GetPosition()));
    const float angle = s.moveRotation.value_or(b.GetAngle());
    if (s.applied.isKinematic) {
      // Moved by velocity for one step, so what it meets is pushed; its own velocity comes back after.
      if (!s.kinematicMove) {
        s.restoreVelocity = b.GetLinearVelocity();
        s.restoreAngular = b.GetAngularVelocity();
      }
      const auto h = static_cast<float>(step_);
      // With a step of 0.02, a target 0.1 away gives a velocity of 5, which covers exactly that
      // distance in one step.
      b.SetLinearVelocity(ToB2((target - ToGlm(b.GetPosition())) / h));
      b.SetAngularVelocity((angle - b.GetAngle()) / h);
      s.kinematicMove = true;
    } else {
      b.SetTransform(ToB2(target), angle);
      b.SetAwake(true);
      // A dynamic body jumps at once, so its transform is written here as well; z belongs to the
      // scene and is kept.
      t.SetPosition({target.x, target.y, t.position().z});
      t.SetRotation(glm::angleAxis(angle, glm::vec3(0, 0, 1)));
      if (s.frozen != RigidbodyConstraints2D::kNone) s.freezeDirty = true;
    }
    s.movePosition.reset();
    s.moveRotation.reset();
  }
  // Taken after the writes above, so they are not read as a scene edit next time.
  s.poseSignature = PoseSignature(t);
}

void World::ApplyFreeze(BodyState& s) {
  const RigidbodyConstraints2D wanted = s.rigidbody->constraints & RigidbodyConstraints2D::kFreezePosition;
  if (wanted == s.frozen && !s.freezeDirty) return;
  b2Body& b = *s.body;
  // A joint's anchor and axis are fixed at creation, so any change means a new joint.
  if (s.freezeJoint) {
    world_->DestroyJoint(s.freezeJoint);
    s.freezeJoint = nullptr;
  }
  s.frozen = wanted;
  s.freezeDirty = false;
  if (wanted == RigidbodyConstraints2D::kNone) return;
  const bool x = HasAny(wanted, RigidbodyConstraints2D::kFreezePositionX);
  const bool y = HasAny(wanted, RigidbodyConstraints2D::kFreezePositionY);
  s.frozenAt = ToGlm(b.GetPosition());
  b2Vec2 v = b.GetLinearVelocity();
  if (x) v.x = 0;
  if (y) v.y = 0;
  b.SetLinearVelocity(v);
  // A pin at the body's own position stops both axes and leaves rotation free; ApplySettings
  // handles frozen rotation.
  if (x && y) {
    b2RevoluteJointDef pin;
    pin.Initialize(ground_, &b, b.GetPosition());
    s.freezeJoint = world_->CreateJoint(&pin);
  } else {
    // A wheel joint without its spring: free along one axis and in rotation, held along the other.
    b2WheelJointDef rail;
    // The axis given is the free one: with x frozen it is (0, 1), and the body slides along y.
    rail.Initialize(ground_, &b, b.GetPosition(), x ? b2Vec2(0, 1) : b2Vec2(1, 0));
    rail.stiffness = 0;
    rail.damping = 0;
    s.freezeJoint = world_->CreateJoint(&rail);
  }
}

// ---- step ----

void World::Step() {
  world_->Step(static_cast<float>(step_), velocityIterations_, positionIterations_);
  // Box2D does not allow transforms to be set during its step, so corrections and write-back wait
  // until it has returned.
  for (auto& s : bodies_) {
    if (s->body->IsEnabled()) AfterStep(*s);
  }
  ProcessContactEvents();
}

// The order matters: frozen coordinates are corrected before the sleep test reads the velocity and
// before the pose is written to the transform.
void World::AfterStep(BodyState& s) {
  Rigidbody2D& r = *s.rigidbody;
  b2Body& b = *s.body;
  if (s.kinematicMove) {
    b.SetLinearVelocity(s.restoreVelocity);
    b.SetAngularVelocity(s.restoreAngular);
    s.kinematicMove = false;
  }
  if (s.frozen != RigidbodyConstraints2D::kNone) {
    // The joint holds to within Box2D's tolerance; the frozen coordinates are put back exactly.
    b2Vec2 p = b.GetPosition();
    b2Vec2 v = b.GetLinearVelocity();
    if (HasAny(s.frozen, RigidbodyConstraints2D::kFreezePositionX)) {
      p.x = s.frozenAt.x;
      v.x = 0;
    }
    if (HasAny(s.frozen, RigidbodyConstraints2D::kFreezePositionY)) {
      p.y = s.frozenAt.y;
      v.y = 0;
    }
    if (p != b.GetPosition()) b.SetTransform(p, b.GetAngle());
    if (v != b.GetLinearVelocity()) b.SetLinearVelocity(v);
  }
  if (!s.applied.isKinematic && b.IsAwake()) {
    const float lin = r.sleepLinearThreshold;
    const float ang = r.sleepAngularThreshold;
    // Both speeds must be strictly below their thresholds, so a threshold of 0 never counts as
    // still. With a sleepTime of 0.5 and a step of 0.02, sleep comes after about 25 still steps in
    // a row.
    if (b.GetLinearVelocity().LengthSquared() < lin * lin && std::abs(b.GetAngularVelocity()) < ang) {
      s.stillTime += static_cast<float>(step_);
      // Box2D's sleep sets the velocities to exactly zero.
      if (s.stillTime >= r.sleepTime) b.SetAwake(false);
    } else {
      s.stillTime = 0;
    }
  } else {
    // A sleeping body lands here too, so once woken it must be still for the full time again.
    s.stillTime = 0;
  }
  // Writing only on change leaves a resting object's transform alone. The write replaces the whole
  // rotation with one about z.
  if (b.GetPosition() != s.writtenPosition || b.GetAngle() != s.writtenAngle) {
    Transform& t = r.transform();
    t.SetPosition({b.GetPosition().x, b.GetPosition().y, t.position().z});
    t.SetRotation(glm::angleAxis(b.GetAngle(), glm::vec3(0, 0, 1)));
    s.writtenPosition = b.GetPosition();
    s.writtenAngle = b.GetAngle();
    s.poseSignature = PoseSignature(t);
  }
}

}  // namespace engine::physics2d_internal
