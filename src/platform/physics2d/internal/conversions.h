#pragma once
// Between the scene (transforms, colliders) and Box2D's plane.

#include <box2d/box2d.h>

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "platform/physics2d/internal/world.h"

namespace engine {
class Transform;
}

namespace engine::physics2d_internal {

inline b2Vec2 ToB2(const glm::vec2& v) {
  return {v.x, v.y};
}
inline glm::vec2 ToGlm(const b2Vec2& v) {
  return {v.x, v.y};
}

// The rotation about z that `rotation` gives the x axis.
float ZAngle(const glm::quat& rotation);

// Changes whenever the transform or one of its ancestors is changed or re-parented.
std::uint64_t PoseSignature(const Transform& transform);

// The key of `collider` as part of `owner` (whose transform is `ownerTransform`), or of its own static
// body when `owner` is null.
FixtureKey DescribeCollider(const Collider2D& collider, BodyState* owner, const Transform* ownerTransform);

}  // namespace engine::physics2d_internal
