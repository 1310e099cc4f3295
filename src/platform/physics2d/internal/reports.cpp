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

// The range test comes first because shifting a 32-bit value by 32 or more, or by a negative
// count, is undefined. A layer outside 0 to 31 matches no mask.
bool LayerInMask(int layer, std::uint32_t mask) {
  return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

}  // namespace

// ---- Box2D callbacks (inside the step or inside a fixture or body change: record only) ----

std::optional<World::ContactEvent> World::PairEvent(b2Contact* contact, bool begin) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  const ColliderState* ca = ColliderOf(fa);
  const ColliderState* cb = ColliderOf(fb);
  // Two fixtures of one collider touching each other are not an event.
  if (!ca || !cb || ca == cb) return std::nullopt;
  // The lower id goes first, so a pair has one key whichever way round Box2D holds its fixtures.
  // Ids 7 and 3 give the key {3, 7}, with `a` the collider of id 3.
  const bool swapped = cb->id < ca->id;
  ContactEvent e;
  e.begin = begin;
  e.sensor = fa->IsSensor() || fb->IsSensor();
  e.key = swapped ? PairKey{cb->id, ca->id} : PairKey{ca->id, cb->id};
  e.a = swapped ? cb->collider : ca->collider;
  e.b = swapped ? ca->collider : cb->collider;
  return e;
}

void World::BeginContact(b2Contact* contact) {
  std::optional<ContactEvent> e = PairEvent(contact, true);
  if (!e) return;
  if (!e->sensor) {
    // The solver has not run yet: these are the velocities the bodies meet with.
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const bool swapped = ColliderOf(fa)->id != e->key.first;
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    const int count = contact->GetManifold()->pointCount;
    // Box2D's normal points from fixture A to fixture B. Event side `a` is fixture A unless
    // swapped, so the normal is negated in the plain case and kept in the swapped one; either way
    // it points towards `a`.
    const b2Vec2 towardsA = swapped ? manifold.normal : -manifold.normal;
    for (int i = 0; i < count; ++i) {
      e->contacts.push_back(
          ContactPoint2D{ToGlm(manifold.points[i]), ToGlm(towardsA), manifold.separations[i]});
    }
    if (count > 0) {
      const b2Body* bodyA = (swapped ? fb : fa)->GetBody();
      const b2Body* bodyB = (swapped ? fa : fb)->GetBody();
      const b2Vec2 p = manifold.points[0];
      // Side `a` minus side `b`, both at the first contact point so that spin counts too. With `a`
      // moving at 3 and `b` at -1 along x, the result is 4. Without contact points it stays zero.
      e->relativeVelocity =
          ToGlm(bodyA->GetLinearVelocityFromWorldPoint(p) - bodyB->GetLinearVelocityFromWorldPoint(p));
    }
  }
  contactEvents_.push_back(std::move(*e));
}

void World::EndContact(b2Contact* contact) {
  if (std::optional<ContactEvent> e = PairEvent(contact, false)) contactEvents_.push_back(std::move(*e));
}

// A fixture without a collider state, or a layer outside 0 to 31, is not filtered and collides.
// One row of the table is enough to look at, because IgnoreLayerCollision sets the bit in both
// layers' rows.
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
  // The sensor flag is part of the key because trigger and solid pairs are counted in separate
  // tables. The map's order also makes exits and enters go out by collider id, not in callback
  // order.
  std::map<std::tuple<bool, std::uint64_t, std::uint64_t>, Change> changes;
  for (const ContactEvent& e : contactEvents_) {
    auto& pairs = e.sensor ? reports_.triggerPairs() : reports_.solidPairs();
    // `touching` counts fixture contacts, since a collider may have several fixtures: a pair is
    // apart only when the count is back at 0. An end for an unknown pair makes an entry at 0,
    // which is erased below without a report.
    auto [it, fresh] = pairs.try_emplace(e.key, Pair{e.a, e.b, 0});
    auto [change, first] = changes.try_emplace({e.sensor, e.key.first, e.key.second});
    // Must run before the count changes below, and only for the pair's first event, to hold the
    // state from before the batch. A rebuilt pair goes 1, 0, 1: before and after are both 1, so it
    // neither exits nor enters.
    if (first) change->second.before = fresh ? 0 : it->second.touching;
    if (e.begin) {
      ++it->second.touching;
      if (!change->second.firstBegin) change->second.firstBegin = &e;
    } else {
      it->second.touching = std::max(0, it->second.touching - 1);
    }
  }

  using physics_internal::TriggerReport;
  std::vector<Pair> exits;
  std::vector<std::pair<TriggerReport, Pair>> enters;
  for (const auto& [id, change] : changes) {
    const auto& [sensor, first, second] = id;
    auto& pairs = sensor ? reports_.triggerPairs() : reports_.solidPairs();
    const auto it = pairs.find({first, second});
    // A copy, because the erase below invalidates the iterator while the pair is still needed for
    // the reports.
    const Pair pair = it->second;
    const int after = pair.touching;
    if (after == 0) pairs.erase(it);
    if (sensor) {
      if (change.before > 0 && after == 0) exits.push_back(pair);
      if (change.before == 0 && change.firstBegin) {
        enters.emplace_back(TriggerReport::kEnter, pair);
        if (after == 0) enters.emplace_back(TriggerReport::kExit, pair);  // in and out within the step
      }
    } else if (change.before == 0 && change.firstBegin) {
      const ContactEvent& begin = *change.firstBegin;
      reports_.QueueHit({begin.a, begin.b, begin.a ? begin.a->attachedRigidbody() : nullptr,
                         begin.b ? begin.b->attachedRigidbody() : nullptr, begin.relativeVelocity,
                         begin.contacts});
    }
  }
  for (const Pair& pair : exits) reports_.QueueTrigger(TriggerReport::kExit, pair);
  for (const auto& [report, pair] : enters) reports_.QueueTrigger(report, pair);
  // Pairs that ended are already erased, so those left are still touching. One that entered in
  // this batch gets its first stay in a later one.
  for (const auto& [key, pair] : reports_.triggerPairs()) {
    const auto change = changes.find({true, key.first, key.second});
    const bool enteredNow = change != changes.end() && change->second.before == 0;
    if (!enteredNow) reports_.QueueTrigger(TriggerReport::kStay, pair);
  }
  // Cleared last: `firstBegin` in the changes points into this vector.
  contactEvents_.clear();
}

void World::DispatchReports() {
  reports_.Dispatch();
}

// ---- queries ----

std::vector<Collider2D*> World::OverlapPoint(const glm::vec2& point, std::uint32_t layerMask,
                                             bool firstOnly) {
  // Brings the world up to date first, so the query sees settings changed since the last step.
  Sync();
  struct Query final : b2QueryCallback {
    b2Vec2 point;
    std::vector<ColliderState*> found;
    bool ReportFixture(b2Fixture* fixture) override {
      ColliderState* s = ColliderOf(fixture);
      // The box query finds only candidates by their bounds, so the exact shape is tested here.
      // The search in `found` keeps a collider with several fixtures from being listed twice.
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
    // Stopping is right only after the sort, when the first hit is the nearest one.
    if (firstOnly) break;
  }
  return result;
}

std::optional<RaycastHit2D> World::Raycast(const glm::vec2& origin, const glm::vec2& direction,
                                           float distance, std::uint32_t layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  // Written as negated comparisons so that NaN is rejected along with zero and negative values.
  if (!(length > 0) || !(distance > 0)) return std::nullopt;
  Sync();
  // The cap keeps the end point finite when a caller passes an infinite distance.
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
      // Returning -1 tells Box2D to go on as if this fixture were not there, so a filtered
      // collider does not block the ray.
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
  // The direction is normalised, so its length does not affect the reach. Direction (0, 2) with
  // distance 5 ends 5 units up, and a hit at fraction 0.4 is then 2 units away.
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
