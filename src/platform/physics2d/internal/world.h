#pragma once
// The Box2D side of Physics2D: the world, the mirror of every registered body and collider, the
// scene-to-Box2D sync, the step, the queued contact callbacks and the reports. Only the physics2d
// library sees this header.

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/collision2d.h"
#include "platform/physics2d/rigidbody2d.h"
#include "platform/physics_common/internal/contact_reports.h"

namespace engine::physics2d_internal {

struct BodyState;

// How the shared report code speaks to 2D colliders and components.
struct ReportKind {
  using Collider = Collider2D;
  using Rigidbody = Rigidbody2D;
  using Collision = Collision2D;
  static void Enter(Component& c, Collider2D& other) { c.OnTriggerEnter2D(other); }
  static void Stay(Component& c, Collider2D& other) { c.OnTriggerStay2D(other); }
  static void Exit(Component& c, Collider2D& other) { c.OnTriggerExit2D(other); }
  static void Hit(Component& c, const Collision2D& collision) { c.OnCollisionEnter2D(collision); }
};

// Everything a collider's fixtures are built from. A change rebuilds them.
struct FixtureKey {
  Collider2DShape shape = Collider2DShape::kCircle;
  BodyState* owner = nullptr;
  float radius = 0;
  glm::vec2 halfExtents{0.0f};
  float skin = 0;
  // In the owner body's frame, or in the collider's own static body's frame.
  glm::vec2 offset{0.0f};
  float angle = 0;
  std::vector<glm::vec2> points;
  bool isTrigger = false;
  float friction = 0;
  float bounciness = 0;
  int layer = 0;
  bool operator==(const FixtureKey&) const = default;
};

struct ColliderState {
  Collider2D* collider = nullptr;
  std::uint64_t id = 0;  // registration order; fixes the order of pairs and reports
  bool attached = false;
  FixtureKey key;
  b2Body* staticBody = nullptr;  // a collider without a body has a static body of its own
  std::vector<b2Fixture*> fixtures;
  std::uint64_t poseSignature = 0;
};

struct AppliedSettings {
  bool isKinematic = false;
  float mass = -1;
  float drag = -1;
  float angularDrag = -1;
  float gravityScale = -1;
  bool bullet = false;
  bool fixedRotation = false;
  bool massDirty = true;
};

struct BodyState {
  Rigidbody2D* rigidbody = nullptr;
  std::uint64_t id = 0;
  b2Body* body = nullptr;
  std::vector<ColliderState*> colliders;  // attached, by id
  AppliedSettings applied;
  // A frozen position is a joint to the world's ground body, which makes the body immovable along the
  // frozen axes for contacts as well; after each step the frozen coordinates are also set back exactly.
  b2Joint* freezeJoint = nullptr;
  RigidbodyConstraints2D frozen = RigidbodyConstraints2D::kNone;
  glm::vec2 frozenAt{0.0f};
  bool freezeDirty = false;
  float stillTime = 0;
  std::optional<glm::vec2> movePosition;
  std::optional<float> moveRotation;
  bool kinematicMove = false;  // velocity set for one step by MovePosition; restored after it
  b2Vec2 restoreVelocity{0, 0};
  float restoreAngular = 0;
  std::uint64_t poseSignature = 0;
  b2Vec2 writtenPosition{0, 0};
  float writtenAngle = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void Configure(const glm::vec2& gravity, float velocityThreshold, int velocityIterations,
                 int positionIterations, double step);

  BodyState& Register(Rigidbody2D& rigidbody);
  void Unregister(Rigidbody2D& rigidbody);
  ColliderState& Register(Collider2D& collider);
  void Unregister(Collider2D& collider);
  void BodyDestroyed(Rigidbody2D& rigidbody);
  // The triggers the collider was in report their exit now, while it is still alive.
  void ColliderDestroyed(Collider2D& collider);

  void Sync();
  BodyState& Prepare(const Rigidbody2D& rigidbody);
  void Step();
  void DispatchReports();

  void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  std::vector<Collider2D*> OverlapPoint(const glm::vec2& point, std::uint32_t layerMask, bool firstOnly);
  std::optional<RaycastHit2D> Raycast(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                      std::uint32_t layerMask, bool hitTriggers);

  // Box2D's callbacks, forwarded by the listener and the filter.
  void BeginContact(b2Contact* contact);
  void EndContact(b2Contact* contact);
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) const;

  double step() const { return step_; }

 private:
  using Reports = physics_internal::ContactReports<ReportKind>;
  using PairKey = Reports::PairKey;
  using Pair = Reports::Pair;  // `touching` counts fixture contacts: an edge collider makes one per segment
  // A Box2D callback as it happened, for the pair (a, b) with a the lower id.
  struct ContactEvent {
    bool begin = false;
    bool sensor = false;
    PairKey key;
    Ref<Collider2D> a;
    Ref<Collider2D> b;
    glm::vec2 relativeVelocity{0.0f};      // a minus b
    std::vector<ContactPoint2D> contacts;  // normals towards a
  };
  class Listener;
  class Filter;

  BodyState* StateOf(Rigidbody2D& rigidbody);
  void SyncCollider(ColliderState& state);
  void SyncBody(BodyState& state);
  void AttachCollider(ColliderState& state, const FixtureKey& key);
  void DetachCollider(ColliderState& state);
  void CreateFixtures(ColliderState& state, b2Body& body);
  void ApplySettings(BodyState& state);
  void ApplyPose(BodyState& state);
  void ApplyFreeze(BodyState& state);
  void ApplyMass(BodyState& state);
  void PlaceStatic(ColliderState& state);
  void AfterStep(BodyState& state);
  // The callback's colliders as an event of their pair in id order; nothing for a fixture that is no
  // collider's, or a collider meeting itself.
  static std::optional<ContactEvent> PairEvent(b2Contact* contact, bool begin);
  void ProcessContactEvents();

  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Filter> filter_;
  std::unique_ptr<b2World> world_;
  b2Body* ground_ = nullptr;

  std::vector<std::unique_ptr<BodyState>> bodies_;
  std::vector<std::unique_ptr<ColliderState>> colliders_;
  std::uint64_t nextId_ = 1;
  double step_ = 0.02;
  float velocityThreshold_ = 1.0f;
  int velocityIterations_ = 8;
  int positionIterations_ = 3;
  std::array<std::uint32_t, 32> ignoredLayers_{};  // bit b of entry a: layers a and b do not touch

  std::vector<ContactEvent> contactEvents_;
  Reports reports_;
};

}  // namespace engine::physics2d_internal
