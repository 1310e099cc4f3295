// Box2D's contact callbacks, the trigger and collision reports built from them, and the queries.
#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/physics2d/internal/conversions.h"
#include "platform/physics2d/internal/world.h"

namespace engine::physics2d_internal {
namespace {

ColliderState* ColliderOf(b2Fixture* fixture) {
  // Box2D keeps user data as an integer; every fixture's holds its collider's state.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return reinterpret_cast<ColliderState*>(fixture->GetUserData().pointer);
}

bool LayerInMask(int layer, std::uint32_t mask) {
  return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

// Everything that hears about a collider: its object's components and, for a collider on a child of a
// body, the body object's. Taken as handles first, because a handler may add or destroy components.
std::vector<Ref<Component>> ReceiversOf(Collider2D& collider) {
  std::vector<Ref<Component>> receivers;
  GameObject& own = collider.gameObject();
  for (const auto& c : own.components()) receivers.emplace_back(c.get());
  if (Rigidbody2D* body = collider.attachedRigidbody(); body && &body->gameObject() != &own) {
    for (const auto& c : body->gameObject().components()) receivers.emplace_back(c.get());
  }
  return receivers;
}

}  // namespace

// ---- Box2D callbacks (inside the step or inside a fixture or body change: record only) ----

void World::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  ColliderState* ca = ColliderOf(fa);
  ColliderState* cb = ColliderOf(fb);
  if (!ca || !cb || ca == cb) return;
  const bool swapped = cb->id < ca->id;
  ContactEvent e;
  e.begin = true;
  e.sensor = fa->IsSensor() || fb->IsSensor();
  e.key = swapped ? PairKey{cb->id, ca->id} : PairKey{ca->id, cb->id};
  e.a = swapped ? cb->collider : ca->collider;
  e.b = swapped ? ca->collider : cb->collider;
  if (!e.sensor) {
    // The solver has not run yet: these are the velocities the bodies meet with.
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    const int count = contact->GetManifold()->pointCount;
    const b2Vec2 towardsA = swapped ? manifold.normal : -manifold.normal;
    for (int i = 0; i < count; ++i) {
      e.contacts.push_back(
          ContactPoint2D{ToGlm(manifold.points[i]), ToGlm(towardsA), manifold.separations[i]});
    }
    if (count > 0) {
      const b2Body* bodyA = (swapped ? fb : fa)->GetBody();
      const b2Body* bodyB = (swapped ? fa : fb)->GetBody();
      const b2Vec2 p = manifold.points[0];
      e.relativeVelocity =
          ToGlm(bodyA->GetLinearVelocityFromWorldPoint(p) - bodyB->GetLinearVelocityFromWorldPoint(p));
    }
  }
  contactEvents_.push_back(std::move(e));
}

void World::EndContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  ColliderState* ca = ColliderOf(fa);
  ColliderState* cb = ColliderOf(fb);
  if (!ca || !cb || ca == cb) return;
  const bool swapped = cb->id < ca->id;
  ContactEvent e;
  e.begin = false;
  e.sensor = fa->IsSensor() || fb->IsSensor();
  e.key = swapped ? PairKey{cb->id, ca->id} : PairKey{ca->id, cb->id};
  e.a = swapped ? cb->collider : ca->collider;
  e.b = swapped ? ca->collider : cb->collider;
  contactEvents_.push_back(std::move(e));
}

bool World::ShouldCollide(b2Fixture* a, b2Fixture* b) const {
  const ColliderState* ca = ColliderOf(a);
  const ColliderState* cb = ColliderOf(b);
  if (!ca || !cb) return true;
  const int la = ca->key.layer;
  const int lb = cb->key.layer;
  if (la < 0 || la >= 32 || lb < 0 || lb >= 32) return true;
  return (ignoredLayers_[static_cast<std::size_t>(la)] & (1u << lb)) == 0;
}

void World::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) return;
  auto set = [ignore](std::uint32_t& bits, int layer) {
    bits = ignore ? bits | (1u << layer) : bits & ~(1u << layer);
  };
  set(ignoredLayers_[static_cast<std::size_t>(layerA)], layerB);
  set(ignoredLayers_[static_cast<std::size_t>(layerB)], layerA);
  // Existing contacts are filtered again at the next step.
  for (auto& c : colliders_) {
    for (b2Fixture* f : c->fixtures) f->Refilter();
  }
}

bool World::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) return false;
  return (ignoredLayers_[static_cast<std::size_t>(layerA)] & (1u << layerB)) != 0;
}

// ---- reports ----

void World::ProcessContactEvents() {
  // What each pair was before this batch of callbacks and whether it began during it. A pair whose
  // fixtures were rebuilt (a new size, a trigger flag, a body type) ends and begins again in one batch
  // and is reported as staying, not as leaving and entering.
  struct Change {
    int before = 0;
    const ContactEvent* firstBegin = nullptr;
  };
  std::map<std::tuple<bool, std::uint64_t, std::uint64_t>, Change> changes;
  for (const ContactEvent& e : contactEvents_) {
    auto& pairs = e.sensor ? triggerPairs_ : solidPairs_;
    auto [it, fresh] = pairs.try_emplace(e.key, Pair{e.a, e.b, 0});
    auto [change, first] = changes.try_emplace({e.sensor, e.key.first, e.key.second});
    if (first) change->second.before = fresh ? 0 : it->second.touching;
    if (e.begin) {
      ++it->second.touching;
      if (!change->second.firstBegin) change->second.firstBegin = &e;
    } else {
      it->second.touching = std::max(0, it->second.touching - 1);
    }
  }

  std::vector<TriggerEvent> exits;
  std::vector<TriggerEvent> enters;
  for (const auto& [id, change] : changes) {
    const auto& [sensor, first, second] = id;
    auto& pairs = sensor ? triggerPairs_ : solidPairs_;
    const auto it = pairs.find({first, second});
    const Pair pair = it->second;
    const int after = pair.touching;
    if (after == 0) pairs.erase(it);
    if (sensor) {
      if (change.before > 0 && after == 0) exits.push_back({TriggerReport::kExit, pair.a, pair.b});
      if (change.before == 0 && change.firstBegin) {
        enters.push_back({TriggerReport::kEnter, pair.a, pair.b});
        if (after == 0) enters.push_back({TriggerReport::kExit, pair.a, pair.b});
      }
    } else if (change.before == 0 && change.firstBegin) {
      collisionEvents_.push_back(*change.firstBegin);
    }
  }
  triggerEvents_.insert(triggerEvents_.end(), exits.begin(), exits.end());
  triggerEvents_.insert(triggerEvents_.end(), enters.begin(), enters.end());
  for (const auto& [key, pair] : triggerPairs_) {
    const auto change = changes.find({true, key.first, key.second});
    const bool enteredNow = change != changes.end() && change->second.before == 0;
    if (!enteredNow) triggerEvents_.push_back({TriggerReport::kStay, pair.a, pair.b});
  }
  contactEvents_.clear();
}

void World::DispatchTrigger(TriggerReport report, Collider2D& self, Collider2D& other) {
  Ref<Collider2D> otherRef = other;
  for (const Ref<Component>& receiver : ReceiversOf(self)) {
    Component* c = receiver.get();
    if (!otherRef) return;
    if (!c || !c->isActiveAndEnabled()) continue;
    switch (report) {
      case TriggerReport::kEnter:
        c->OnTriggerEnter2D(other);
        break;
      case TriggerReport::kStay:
        c->OnTriggerStay2D(other);
        break;
      case TriggerReport::kExit:
        c->OnTriggerExit2D(other);
        break;
    }
  }
}

void World::DispatchReports() {
  const std::vector<TriggerEvent> triggers = std::move(triggerEvents_);
  triggerEvents_.clear();
  const std::vector<ContactEvent> collisions = std::move(collisionEvents_);
  collisionEvents_.clear();

  for (const TriggerEvent& e : triggers) {
    if (!e.a || !e.b) continue;
    DispatchTrigger(e.report, *e.a, *e.b);
    if (!e.a || !e.b) continue;
    DispatchTrigger(e.report, *e.b, *e.a);
  }

  for (const ContactEvent& e : collisions) {
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider2D>& self = side == 0 ? e.a : e.b;
      const Ref<Collider2D>& other = side == 0 ? e.b : e.a;
      if (!self || !other) break;
      Collision2D collision;
      collision.collider = other;
      collision.rigidbody = other->attachedRigidbody();
      collision.thisCollider = self;
      collision.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
      collision.contacts = e.contacts;
      if (side == 1) {
        for (ContactPoint2D& p : collision.contacts) p.normal = -p.normal;
      }
      for (const Ref<Component>& receiver : ReceiversOf(*self)) {
        Component* c = receiver.get();
        if (!self || !other) break;
        if (c && c->isActiveAndEnabled()) c->OnCollisionEnter2D(collision);
      }
    }
  }
}

// ---- queries ----

std::vector<Collider2D*> World::OverlapPoint(const glm::vec2& point, std::uint32_t layerMask,
                                             bool firstOnly) {
  Sync();
  struct Query final : b2QueryCallback {
    b2Vec2 point;
    std::vector<ColliderState*> found;
    bool ReportFixture(b2Fixture* fixture) override {
      ColliderState* s = ColliderOf(fixture);
      if (s && fixture->TestPoint(point) && std::find(found.begin(), found.end(), s) == found.end()) {
        found.push_back(s);
      }
      return true;
    }
  } query;
  query.point = ToB2(point);
  b2AABB box;
  box.lowerBound = query.point - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = query.point + b2Vec2(1e-4f, 1e-4f);
  world_->QueryAABB(&query, box);

  std::vector<ColliderState*> hits;
  for (ColliderState* s : query.found) {
    if (LayerInMask(s->collider->gameObject().layer, layerMask)) hits.push_back(s);
  }
  // Nearest to a camera looking along +z first, then the earliest made, so the answer never depends
  // on Box2D's tree order.
  std::sort(hits.begin(), hits.end(), [](const ColliderState* a, const ColliderState* b) {
    const float za = a->collider->transform().position().z;
    const float zb = b->collider->transform().position().z;
    return za != zb ? za < zb : a->id < b->id;
  });
  std::vector<Collider2D*> result;
  for (ColliderState* s : hits) {
    result.push_back(s->collider);
    if (firstOnly) break;
  }
  return result;
}

std::optional<RaycastHit2D> World::Raycast(const glm::vec2& origin, const glm::vec2& direction,
                                           float distance, std::uint32_t layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  if (!(length > 0) || !(distance > 0)) return std::nullopt;
  Sync();
  const float reach = std::min(distance, 1e5f);
  struct Cast final : b2RayCastCallback {
    std::uint32_t mask = 0;
    bool triggers = true;
    ColliderState* hit = nullptr;
    b2Vec2 point{0, 0};
    b2Vec2 normal{0, 0};
    float fraction = 1;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n, float f) override {
      ColliderState* s = ColliderOf(fixture);
      if (!s || !LayerInMask(s->collider->gameObject().layer, mask)) return -1;
      if (!triggers && fixture->IsSensor()) return -1;
      hit = s;
      point = p;
      normal = n;
      fraction = f;
      return f;  // clip the ray: only nearer hits follow
    }
  } cast;
  cast.mask = layerMask;
  cast.triggers = hitTriggers;
  const b2Vec2 from = ToB2(origin);
  const b2Vec2 to = ToB2(origin + direction / length * reach);
  world_->RayCast(&cast, from, to);
  if (!cast.hit) return std::nullopt;
  RaycastHit2D hit;
  hit.collider = cast.hit->collider;
  hit.rigidbody = cast.hit->collider->attachedRigidbody();
  hit.point = ToGlm(cast.point);
  hit.normal = ToGlm(cast.normal);
  hit.distance = cast.fraction * reach;
  return hit;
}

}  // namespace engine::physics2d_internal
