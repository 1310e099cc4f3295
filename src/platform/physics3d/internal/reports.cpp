// Contact properties before the solver, and the trigger and collision reports after the step.
#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/engine/game_object.h"
#include "platform/physics3d/internal/dynamics_world.h"
#include "platform/physics3d/internal/shapes.h"
#include "platform/physics3d/internal/world.h"

namespace engine::physics3d_internal {
namespace {

float Combine(float a, PhysicMaterial::Combine ruleA, float b, PhysicMaterial::Combine ruleB) {
  using R = PhysicMaterial::Combine;
  switch (std::max(ruleA, ruleB)) {
    case R::kAverage:
      return 0.5f * (a + b);
    case R::kMinimum:
      return std::min(a, b);
    case R::kMultiply:
      return a * b;
    case R::kMaximum:
      return std::max(a, b);
  }
  return 0.5f * (a + b);
}

bool FixedFrictionAxes(const btCollisionObject* object) {
  const auto* h = static_cast<const Handle*>(object->getUserPointer());
  return h && h->body && !h->collider && !h->body->coneFriction;
}

// Everything that hears about a collider: its object's components and, for a collider on a child of a
// body, the body object's. Taken as handles first, because a handler may add or destroy components.
std::vector<Ref<Component>> ReceiversOf(Collider& collider) {
  std::vector<Ref<Component>> receivers;
  GameObject& own = collider.gameObject();
  for (const auto& c : own.components()) receivers.emplace_back(c.get());
  if (Rigidbody* body = collider.attachedRigidbody(); body && &body->gameObject() != &own) {
    for (const auto& c : body->gameObject().components()) receivers.emplace_back(c.get());
  }
  return receivers;
}

}  // namespace

void World::BeforeSolve() {
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const bool fixedAxes = FixedFrictionAxes(m->getBody0()) || FixedFrictionAxes(m->getBody1());
    for (int j = 0; j < m->getNumContacts(); ++j) {
      btManifoldPoint& p = m->getContactPoint(j);
      const ColliderState* c0 = Resolve(m->getBody0(), p.m_index0);
      const ColliderState* c1 = Resolve(m->getBody1(), p.m_index1);
      if (c0 && c1) {
        const PhysicMaterial& a = c0->material;
        const PhysicMaterial& b = c1->material;
        p.m_combinedFriction = Combine(a.friction, a.frictionCombine, b.friction, b.frictionCombine);
        p.m_combinedRestitution = Combine(a.bounciness, a.bounceCombine, b.bounciness, b.bounceCombine);
      }
      if (fixedAxes) {
        btPlaneSpace1(p.m_normalWorldOnB, p.m_lateralFrictionDir1, p.m_lateralFrictionDir2);
        p.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      } else {
        p.m_contactPointFlags &= ~BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      }
    }
  }
}

void World::CollectReports() {
  std::map<PairKey, Pair> triggersNow;
  struct Solid {
    Pair pair;
    bool touching = false;
    bool haveVelocity = false;
    glm::vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;
  };
  std::map<PairKey, Solid> solidsNow;

  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      ColliderState* c0 = Resolve(m->getBody0(), p.m_index0);
      ColliderState* c1 = Resolve(m->getBody1(), p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool swapped = c1->id < c0->id;
      ColliderState* a = swapped ? c1 : c0;
      ColliderState* b = swapped ? c0 : c1;
      const PairKey key{a->id, b->id};
      if (a->key.isTrigger || b->key.isTrigger) {
        // Bullet keeps points up to its breaking distance; only real overlap counts.
        if (p.getDistance() < 0) triggersNow.try_emplace(key, Pair{a->collider, b->collider});
        continue;
      }
      auto [it, fresh] = solidsNow.try_emplace(key);
      Solid& solid = it->second;
      if (fresh) solid.pair = Pair{a->collider, b->collider};
      // A contact the solver pushed on is a real one even when Bullet resolved it before the shapes met.
      solid.touching = solid.touching || p.getDistance() <= 0 || p.getAppliedImpulse() > 0;
      const btVector3 towardsA = swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      const btVector3 point = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5);
      solid.contacts.push_back(ContactPoint{ToGlm(point), ToGlm(towardsA), p.getDistance()});
      if (!solid.haveVelocity) {
        solid.relativeVelocity = ToGlm(VelocityAt(a->key.owner, point) - VelocityAt(b->key.owner, point));
        solid.haveVelocity = true;
      }
    }
  }

  std::vector<TriggerEvent> enters;
  std::vector<TriggerEvent> stays;
  for (const auto& [key, pair] : triggerPairs_) {
    if (!triggersNow.contains(key)) triggerEvents_.push_back({TriggerReport::kExit, pair.a, pair.b});
  }
  for (const auto& [key, pair] : triggersNow) {
    const bool known = triggerPairs_.contains(key);
    (known ? stays : enters)
        .push_back({known ? TriggerReport::kStay : TriggerReport::kEnter, pair.a, pair.b});
  }
  triggerEvents_.insert(triggerEvents_.end(), enters.begin(), enters.end());
  triggerEvents_.insert(triggerEvents_.end(), stays.begin(), stays.end());
  triggerPairs_ = std::move(triggersNow);

  // A solid pair begins when its shapes touch and lasts while Bullet keeps any point for it, so a
  // resting contact whose distance hovers around zero reports once.
  std::map<PairKey, Pair> solidNext;
  for (auto& [key, solid] : solidsNow) {
    const bool known = solidPairs_.contains(key);
    if (!known && !solid.touching) continue;
    solidNext.emplace(key, solid.pair);
    if (known) continue;
    CollisionEvent event;
    event.a = solid.pair.a;
    event.b = solid.pair.b;
    event.bodyA = solid.pair.a->attachedRigidbody();
    event.bodyB = solid.pair.b->attachedRigidbody();
    event.relativeVelocity = solid.relativeVelocity;
    event.contacts = std::move(solid.contacts);
    collisionEvents_.push_back(std::move(event));
  }
  solidPairs_ = std::move(solidNext);
}

void World::DispatchTrigger(TriggerReport report, Collider& self, Collider& other) {
  Ref<Collider> otherRef = other;
  for (const Ref<Component>& receiver : ReceiversOf(self)) {
    Component* c = receiver.get();
    if (!otherRef) return;
    if (!c || !c->isActiveAndEnabled()) continue;
    switch (report) {
      case TriggerReport::kEnter:
        c->OnTriggerEnter(other);
        break;
      case TriggerReport::kStay:
        c->OnTriggerStay(other);
        break;
      case TriggerReport::kExit:
        c->OnTriggerExit(other);
        break;
    }
  }
}

void World::DispatchReports() {
  const std::vector<TriggerEvent> triggers = std::move(triggerEvents_);
  triggerEvents_.clear();
  const std::vector<CollisionEvent> collisions = std::move(collisionEvents_);
  collisionEvents_.clear();

  for (const TriggerEvent& e : triggers) {
    if (!e.a || !e.b) continue;
    DispatchTrigger(e.report, *e.a, *e.b);
    if (!e.a || !e.b) continue;
    DispatchTrigger(e.report, *e.b, *e.a);
  }

  for (const CollisionEvent& e : collisions) {
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider>& self = side == 0 ? e.a : e.b;
      const Ref<Collider>& other = side == 0 ? e.b : e.a;
      if (!self || !other) break;
      Collision collision;
      collision.collider = other;
      collision.rigidbody = side == 0 ? e.bodyB : e.bodyA;
      collision.thisCollider = self;
      collision.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
      collision.contacts = e.contacts;
      if (side == 1) {
        for (ContactPoint& p : collision.contacts) p.normal = -p.normal;
      }
      for (const Ref<Component>& receiver : ReceiversOf(*self)) {
        Component* c = receiver.get();
        if (!self || !other) break;
        if (c && c->isActiveAndEnabled()) c->OnCollisionEnter(collision);
      }
    }
  }
}

// ---- queries ----

namespace {

class RayCallback final : public btCollisionWorld::RayResultCallback {
 public:
  RayCallback(const World& world, std::uint32_t layerMask, bool hitTriggers)
      : world_(world), layerMask_(layerMask), hitTriggers_(hitTriggers) {}

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = world_.Resolve(result.m_collisionObject, child);
    if (!c || !c->collider) return m_closestHitFraction;
    const int layer = c->collider->gameObject().layer;
    if (layer < 0 || layer > 31 || !(layerMask_ & (1u << layer))) return m_closestHitFraction;
    if (!hitTriggers_ && c->key.isTrigger) return m_closestHitFraction;
    if (result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    hit = c;
    normal = normalInWorldSpace
                 ? result.m_hitNormalLocal
                 : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    return result.m_hitFraction;
  }

  ColliderState* hit = nullptr;
  btVector3 normal{0, 0, 0};

 private:
  const World& world_;
  std::uint32_t layerMask_;
  bool hitTriggers_;
};

}  // namespace

std::optional<RaycastHit> World::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                         float maxDistance, std::uint32_t layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  if (!(length > 0) || !(maxDistance > 0)) return std::nullopt;
  Sync();
  world_->updateAabbs();
  const float distance = std::min(maxDistance, 1e5f);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction / length * distance);
  RayCallback callback(*this, layerMask, hitTriggers);
  world_->rayTest(from, to, callback);
  if (!callback.hit) return std::nullopt;
  RaycastHit hit;
  hit.collider = callback.hit->collider;
  hit.rigidbody = callback.hit->collider->attachedRigidbody();
  hit.point = ToGlm(from.lerp(to, callback.m_closestHitFraction));
  hit.normal = ToGlm(callback.normal.normalized());
  hit.distance = callback.m_closestHitFraction * distance;
  return hit;
}

}  // namespace engine::physics3d_internal
