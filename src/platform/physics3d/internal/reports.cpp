// Contact properties before the solver, and the trigger and collision reports after the step.
#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/engine/game_object.h"
#include "platform/physics3d/internal/dynamics_world.h"
#include "platform/physics3d/internal/shapes.h"
#include "platform/physics3d/internal/world.h"

namespace engine::physics3d_internal {
namespace {

// The rule declared later in the enum wins whichever side it comes from, so swapping the colliders
// changes nothing. With 0.6 under kAverage and 0.2 under kMaximum the result is 0.6; with kAverage
// on both sides it is 0.4.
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

// Looks at the body's own object only: the handle of a trigger or static collider has `collider`
// set and does not count.
bool FixedFrictionAxes(const btCollisionObject* object) {
  const auto* h = static_cast<const Handle*>(object->getUserPointer());
  return h && h->body && !h->collider && !h->body->coneFriction;
}

}  // namespace

// Has to run after contact generation and before the solver, which reads these values from the
// manifold points. Working per point instead of per collision object lets each child of a compound
// keep its own material.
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
      // One body with cone friction off fixes the axes for the whole pair. btPlaneSpace1 derives
      // them from the normal alone, so they do not turn with the sliding direction.
      if (fixedAxes) {
        btPlaneSpace1(p.m_normalWorldOnB, p.m_lateralFrictionDir1, p.m_lateralFrictionDir2);
        p.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      } else {
        // Points persist from step to step, so a flag set earlier must be cleared or the old axes
        // would stay in use.
        p.m_contactPointFlags &= ~BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
      }
    }
  }
}

// Gathers the pairs in the manifolds of the finished step and compares them with the sets kept in
// reports_ to queue exits, enters, stays and new hits. Nothing is delivered until DispatchReports.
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
      // Ordering by id gives two colliders the same key whichever way round Bullet holds them: c0
      // with id 7 and c1 with id 3 are swapped into {3, 7}.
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
      // Bullet's normal points from body 1 towards body 0. After a swap `a` is on body 1, so the
      // sign flips to keep the normal pointing at `a`.
      const btVector3 towardsA = swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      const btVector3 point = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5);
      solid.contacts.push_back(ContactPoint{ToGlm(point), ToGlm(towardsA), p.getDistance()});
      if (!solid.haveVelocity) {
        // VelocityAt uses the motion saved before the step, because the solver has already changed
        // the current velocities.
        solid.relativeVelocity = ToGlm(VelocityAt(a->key.owner, point) - VelocityAt(b->key.owner, point));
        solid.haveVelocity = true;
      }
    }
  }

  using physics_internal::TriggerReport;
  std::vector<Pair> enters;
  std::vector<Pair> stays;
  // triggerPairs() must keep the previous step's pairs until the end, since the loops below use it
  // to tell exits, enters and stays apart.
  for (const auto& [key, pair] : reports_.triggerPairs()) {
    if (!triggersNow.contains(key)) reports_.QueueTrigger(TriggerReport::kExit, pair);
  }
  for (const auto& [key, pair] : triggersNow) {
    (reports_.triggerPairs().contains(key) ? stays : enters).push_back(pair);
  }
  for (const Pair& pair : enters) reports_.QueueTrigger(TriggerReport::kEnter, pair);
  for (const Pair& pair : stays) reports_.QueueTrigger(TriggerReport::kStay, pair);
  reports_.triggerPairs() = std::move(triggersNow);

  // A solid pair begins when its shapes touch and lasts while Bullet keeps any point for it, so a
  // resting contact whose distance hovers around zero reports once.
  std::map<PairKey, Pair> solidNext;
  for (auto& [key, solid] : solidsNow) {
    const bool known = reports_.solidPairs().contains(key);
    // A new pair that is near but not touching is not remembered, so it can still report once it
    // does touch.
    if (!known && !solid.touching) continue;
    solidNext.emplace(key, solid.pair);
    if (known) continue;
    reports_.QueueHit({solid.pair.a, solid.pair.b, solid.pair.a->attachedRigidbody(),
                       solid.pair.b->attachedRigidbody(), solid.relativeVelocity, std::move(solid.contacts)});
  }
  reports_.solidPairs() = std::move(solidNext);
}

void World::DispatchReports() {
  reports_.Dispatch();
}

// ---- queries ----

namespace {

class RayCallback final : public btCollisionWorld::RayResultCallback {
 public:
  RayCallback(const World& world, std::uint32_t layerMask, bool hitTriggers)
      : world_(world), layerMask_(layerMask), hitTriggers_(hitTriggers) {}

  // Returning m_closestHitFraction unchanged rejects a hit and leaves the ray its length. An
  // accepted hit returns its own smaller fraction, which shortens the ray, so the last one
  // accepted is the nearest.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    // For a compound, Bullet passes the child's index in m_triangleIndex. Resolve needs it only
    // there, so -1 does for single shapes.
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
  // Written as negations so that NaN is turned away too.
  if (!(length > 0) || !(maxDistance > 0)) return std::nullopt;
  // Brings in what game code changed since the last step, so the ray meets the scene as it is now.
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
  // The fraction is of the capped length: 0.25 along a ray of 40 units is a distance of 10.
  hit.distance = callback.m_closestHitFraction * distance;
  return hit;
}

}  // namespace engine::physics3d_internal
