#pragma once
// Turning colliders and transforms into Bullet shapes and poses.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "platform/physics3d/internal/world.h"

namespace engine {
class Transform;
}

namespace engine::physics3d_internal {

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

// The key of `collider` as part of `owner` (whose transform is `ownerTransform`), or as a static
// collider when `owner` is null.
ShapeKey DescribeCollider(const Collider& collider, BodyState* owner, const Transform* ownerTransform);

std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& key);

// Pose of the shape in its owner body's frame.
btTransform LocalPose(const ShapeKey& key);

// Radius of the sphere swept for continuous collision detection of a body made of this shape alone.
float DerivedCcdRadius(const ShapeKey& key);

// World pose (position and rotation) of a transform.
btTransform WorldPose(const Transform& transform);

// Changes whenever the transform or one of its ancestors is changed or re-parented.
std::uint64_t PoseSignature(const Transform& transform);

}  // namespace engine::physics3d_internal
