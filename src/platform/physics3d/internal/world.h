#pragma once
// The Bullet side of Physics3D: the world, the mirror of every registered body and collider, the
// scene-to-Bullet sync, the step and the contact reports. Only the physics3d library sees this header.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/physics3d/collider.h"
#include "platform/physics3d/collision.h"
#include "platform/physics3d/physics3d.h"
#include "platform/physics3d/rigidbody.h"
#include "platform/physics_common/internal/contact_reports.h"

namespace engine {
class Transform;
}

namespace engine::physics3d_internal {

struct BodyState;
struct ColliderState;

// How the shared report code speaks to 3D colliders and components.
struct ReportKind {
  using Collider = engine::Collider;
  using Rigidbody = engine::Rigidbody;
  using Collision = engine::Collision;
  static void Enter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
  static void Stay(Component& c, Collider& other) { c.OnTriggerStay(other); }
  static void Exit(Component& c, Collider& other) { c.OnTriggerExit(other); }
  static void Hit(Component& c, const Collision& collision) { c.OnCollisionEnter(collision); }
};

// What a Bullet collision object stands for (its user pointer).
struct Handle {
  BodyState* body = nullptr;          // the body, or the body a trigger follower moves with
  ColliderState* collider = nullptr;  // a static collider or a follower; null for the body's own object
};

// Everything a collider's Bullet shape is built from. A change rebuilds the shape.
struct ShapeKey {
  ColliderShape shape = ColliderShape::kSphere;
  int direction = 1;
  glm::vec3 halfExtents{0.0f};  // ready for Bullet's constructors (sphere: radius in x)
  bool isTrigger = false;
  BodyState* owner = nullptr;
  // Pose in the owner body's frame (world units); for a static collider, the centre offset in the
  // object's rotated frame.
  glm::vec3 offset{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool onBodyObject = false;
  bool operator==(const ShapeKey&) const = default;
};

struct ColliderState {
  Collider* collider = nullptr;
  std::uint64_t id = 0;  // registration order; fixes the order of pairs and reports
  bool attached = false;
  ShapeKey key;
  PhysicMaterial material;
  // A static collider or a trigger that moves with its body has its own object; solid colliders of a
  // body are children of the body's shape.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  std::uint64_t poseSignature = 0;
  Handle handle;
};

// What Rigidbody's settings were last turned into.
struct AppliedSettings {
  float mass = -1;
  float drag = -1;
  float angularDrag = -1;
  double step = 0;
  bool useGravity = true;
  glm::vec3 gravity{0.0f};
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::kNone;
  float sleepLinear = -1;
  float sleepAngular = -1;
  bool continuous = false;
  float ccdRadius = -1;
  bool shapeChanged = true;
};

struct BodyState {
  Rigidbody* rigidbody = nullptr;
  std::uint64_t id = 0;
  std::unique_ptr<btRigidBody> body;
  // The body's shape: one child shape used directly, or a compound of them.
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> emptyShape;
  btCollisionShape* directShape = nullptr;
  std::vector<ColliderState*> colliders;  // attached, by id
  std::vector<ColliderState*> solids;     // compound child order; an entry is null once its collider left
  bool shapeDirty = true;
  bool inWorld = false;
  AppliedSettings applied;
  float sleepTime = 0.5f;
  bool coneFriction = true;
  float derivedCcdRadius = 0;
  std::uint64_t poseSignature = 0;
  glm::vec3 releaseVelocity{0.0f};  // set while kinematic: the velocity it starts with when dynamic
  glm::vec3 releaseAngular{0.0f};
  std::optional<glm::vec3> movePosition;
  std::optional<glm::quat> moveRotation;
  btVector3 preStepLinear{0, 0, 0};
  btVector3 preStepAngular{0, 0, 0};
  btVector3 preStepOrigin{0, 0, 0};
  Handle handle;
};

class DynamicsWorld;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void Configure(const glm::vec3& gravity, float bounceThreshold, int iterations, double step);

  BodyState& Register(Rigidbody& rigidbody);
  void Unregister(Rigidbody& rigidbody);
  ColliderState& Register(Collider& collider);
  void Unregister(Collider& collider);
  // OnDestroy: the body leaves the world; its colliders become static or join another body.
  void BodyDestroyed(Rigidbody& rigidbody);
  // OnDestroy: the collider leaves the world and the triggers it was in report their exit now, while
  // it is still alive; the report cannot wait for the next step, when its memory is gone.
  void ColliderDestroyed(Collider& collider);

  // Brings Bullet up to date with the scene: new, removed, enabled and disabled colliders, changed
  // shapes and settings, teleports, kinematic poses.
  void Sync();
  // Sync of one body for a call on it; the body is created and placed when it is not yet.
  BodyState& Prepare(const Rigidbody& rigidbody);

  // One Bullet step; then poses are written back and the step's reports are queued.
  void Step();
  void DispatchReports();

  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    std::uint32_t layerMask, bool hitTriggers);

  // Hooks of the Bullet world.
  void BeforeSolve();
  ColliderState* Resolve(const btCollisionObject* object, int childIndex) const;

 private:
  using Reports = physics_internal::ContactReports<ReportKind>;
  using PairKey = Reports::PairKey;
  using Pair = Reports::Pair;

  BodyState* StateOf(Rigidbody& rigidbody);
  void SyncCollider(ColliderState& state);
  void SyncBody(BodyState& state);
  void AttachCollider(ColliderState& state, const ShapeKey& key);
  void DetachCollider(ColliderState& state);
  void RebuildBodyShape(BodyState& state);
  void ApplySettings(BodyState& state);
  void ApplyPose(BodyState& state);
  void PlaceStatic(ColliderState& state);
  void AddBody(BodyState& state);
  void RemoveBody(BodyState& state);
  void AddObject(btCollisionObject& object);
  void CollectReports();
  btVector3 VelocityAt(const BodyState* body, const btVector3& point) const;

  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btOverlapFilterCallback> pairFilter_;
  std::unique_ptr<DynamicsWorld> world_;

  std::vector<std::unique_ptr<BodyState>> bodies_;
  std::vector<std::unique_ptr<ColliderState>> colliders_;
  std::uint64_t nextId_ = 1;
  double step_ = 0.02;
  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};

  Reports reports_;
};

}  // namespace engine::physics3d_internal
