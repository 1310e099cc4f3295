#pragma once
// The part of the trigger and collision reports that both physics kinds share: the pairs they track
// between steps, the queue of reports a step produced, and the dispatch of that queue to the
// components on either side. How a kind finds its pairs differs and stays with it (Box2D reports sensor
// begin and end, which are counted into the overlapping set; Bullet's triggers are found by scanning
// manifolds), so a kind fills the queue itself and this class only keeps and delivers it.
//
// Only the physics kinds include this header; the game sees their public headers alone.
//
// A kind describes itself by a traits type:
//
//   struct Kind {
//     using Collider = Collider2D;          // with gameObject() and attachedRigidbody()
//     using Rigidbody = Rigidbody2D;
//     using Collision = Collision2D;        // collider, rigidbody, thisCollider, relativeVelocity, contacts
//     static void Enter(Component& c, Collider& other);  // OnTriggerEnter2D, and so on
//     static void Stay(Component& c, Collider& other);
//     static void Exit(Component& c, Collider& other);
//     static void Hit(Component& c, const Collision& collision);
//   };

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace engine::physics_internal {

enum class TriggerReport { kEnter, kStay, kExit };

template <class Kind>
class ContactReports {
 public:
  using Collider = typename Kind::Collider;
  using Rigidbody = typename Kind::Rigidbody;
  using Collision = typename Kind::Collision;
  using ContactPoint = typename decltype(Collision::contacts)::value_type;
  using Vector = decltype(Collision::relativeVelocity);

  // Collider ids (registration order), the lower first; they fix the order of pairs and reports.
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  struct Pair {
    Ref<Collider> a;  // the lower id
    Ref<Collider> b;
    int touching = 0;  // for a kind that counts what holds the pair (Box2D: one per fixture contact)
  };
  using Pairs = std::map<PairKey, Pair>;

  // A new contact between two solid colliders, as the step saw it.
  struct Hit {
    Ref<Collider> a;
    Ref<Collider> b;
    Ref<Rigidbody> bodyA;
    Ref<Rigidbody> bodyB;
    Vector relativeVelocity{0.0f};       // a minus b
    std::vector<ContactPoint> contacts;  // normals towards a
  };

  // Overlapping trigger pairs and touching solid pairs as of the last step; each kind diffs its step
  // against them and writes them back.
  Pairs& triggerPairs() { return triggerPairs_; }
  Pairs& solidPairs() { return solidPairs_; }

  void QueueTrigger(TriggerReport report, const Pair& pair) { triggers_.push_back({report, pair.a, pair.b}); }
  void QueueHit(Hit hit) { hits_.push_back(std::move(hit)); }

  // The collider left the world: no pair names it any more.
  void Forget(std::uint64_t id) {
    auto involves = [id](const auto& entry) { return entry.first.first == id || entry.first.second == id; };
    std::erase_if(triggerPairs_, involves);
    std::erase_if(solidPairs_, involves);
  }

  // The collider is being destroyed: the triggers it was in report their exit now, while it is still
  // alive to be named, since the report cannot wait for the next step, when its memory is gone.
  // `unregister` takes it out of the kind's world (and calls Forget) before any handler runs, because
  // handlers may call back into the world.
  template <class Unregister>
  void ReportDeparture(Collider& gone, std::uint64_t id, Unregister&& unregister) {
    std::vector<Ref<Collider>> others;
    for (const auto& [key, pair] : triggerPairs_) {
      if (key.first == id) others.push_back(pair.b);
      if (key.second == id) others.push_back(pair.a);
    }
    std::forward<Unregister>(unregister)();
    for (const Ref<Collider>& other : others) {
      if (Collider* o = other.get()) DispatchTrigger(TriggerReport::kExit, *o, gone);
    }
  }

  // Delivers what the last step queued: trigger reports to both sides, then each new collision to
  // both sides with that side's view of it. A handler may destroy either collider or its own
  // component; what died is skipped from then on.
  void Dispatch() {
    const std::vector<Trigger> triggers = std::exchange(triggers_, {});
    const std::vector<Hit> hits = std::exchange(hits_, {});

    for (const Trigger& e : triggers) {
      if (!e.a || !e.b) continue;
      DispatchTrigger(e.report, *e.a, *e.b);
      if (!e.a || !e.b) continue;
      DispatchTrigger(e.report, *e.b, *e.a);
    }

    for (const Hit& e : hits) {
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
          if (c && c->isActiveAndEnabled()) Kind::Hit(*c, collision);
        }
      }
    }
  }

 private:
  struct Trigger {
    TriggerReport report = TriggerReport::kStay;
    Ref<Collider> a;
    Ref<Collider> b;
  };

  // Everything that hears about a collider: its object's components and, for a collider on a child
  // of a body, the body object's. Taken as handles first, because a handler may add or destroy
  // components.
  static std::vector<Ref<Component>> ReceiversOf(Collider& collider) {
    std::vector<Ref<Component>> receivers;
    GameObject& own = collider.gameObject();
    for (const auto& c : own.components()) receivers.emplace_back(c.get());
    if (Rigidbody* body = collider.attachedRigidbody(); body && &body->gameObject() != &own) {
      for (const auto& c : body->gameObject().components()) receivers.emplace_back(c.get());
    }
    return receivers;
  }

  void DispatchTrigger(TriggerReport report, Collider& self, Collider& other) {
    Ref<Collider> otherRef = other;
    for (const Ref<Component>& receiver : ReceiversOf(self)) {
      Component* c = receiver.get();
      if (!otherRef) return;
      if (!c || !c->isActiveAndEnabled()) continue;
      switch (report) {
        case TriggerReport::kEnter:
          Kind::Enter(*c, other);
          break;
        case TriggerReport::kStay:
          Kind::Stay(*c, other);
          break;
        case TriggerReport::kExit:
          Kind::Exit(*c, other);
          break;
      }
    }
  }

  Pairs triggerPairs_;
  Pairs solidPairs_;
  std::vector<Trigger> triggers_;
  std::vector<Hit> hits_;
};

}  // namespace engine::physics_internal
