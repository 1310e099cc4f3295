#include "platform/physics3d/internal/shapes.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "platform/engine/transform.h"

namespace engine::physics3d_internal {
namespace {

// Below this a Bullet shape degenerates; a zero-sized collider still gets a tiny, well-formed shape.
constexpr float kMinimumExtent = 1e-4f;
// Bullet's default collision margin, reduced for thin shapes so the margin never exceeds the shape.
constexpr float kDefaultMargin = 0.04f;

float MaxComponent(const glm::vec3& v) {
  return std::max({v.x, v.y, v.z});
}

void FitMargin(btConvexInternalShape& shape, const glm::vec3& halfExtents) {
  const float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
  shape.setMargin(std::min(kDefaultMargin, 0.2f * smallest));
}

}  // namespace

ShapeKey DescribeCollider(const Collider& collider, BodyState* owner, const Transform* ownerTransform) {
  ShapeKey key;
  key.shape = collider.shape();
  key.isTrigger = collider.isTrigger;
  key.owner = owner;
  const Transform& transform = collider.transform();
  const glm::vec3 signedScale = transform.lossyScale();
  const glm::vec3 scale = glm::abs(signedScale);

  switch (collider.shape()) {
    case ColliderShape::kSphere: {
      const float r = static_cast<const SphereCollider&>(collider).radius * MaxComponent(scale);
      key.halfExtents = glm::vec3(std::max(std::abs(r), kMinimumExtent));
      break;
    }
    case ColliderShape::kBox:
      key.halfExtents = glm::max(glm::abs(static_cast<const BoxCollider&>(collider).size) * scale * 0.5f,
                                 glm::vec3(kMinimumExtent));
      break;
    case ColliderShape::kCylinder: {
      const auto& cylinder = static_cast<const CylinderCollider&>(collider);
      const int axis = std::clamp(cylinder.direction, 0, 2);
      float crossScale = 0;
      for (int i = 0; i < 3; ++i) {
        if (i != axis) crossScale = std::max(crossScale, scale[i]);
      }
      const float r = std::max(std::abs(cylinder.radius) * crossScale, kMinimumExtent);
      key.direction = axis;
      key.halfExtents = glm::vec3(r);
      key.halfExtents[axis] = std::max(std::abs(cylinder.height) * scale[axis] * 0.5f, kMinimumExtent);
      break;
    }
    case ColliderShape::kPlane:
      break;
  }

  if (!owner) {
    key.offset = signedScale * collider.center;
    return key;
  }
  // The chain of local transforms from the collider up to its body: stable values, unlike a difference
  // of world poses, so an unchanged child never looks changed.
  glm::vec3 position = collider.center;
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  for (const Transform* t = &transform; t && t != ownerTransform; t = t->parent()) {
    position = t->localRotation() * (t->localScale() * position) + t->localPosition();
    rotation = t->localRotation() * rotation;
  }
  key.offset = ownerTransform->lossyScale() * position;
  key.rotation = rotation;
  key.onBodyObject = &transform == ownerTransform;
  return key;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& key) {
  const glm::vec3& he = key.halfExtents;
  switch (key.shape) {
    case ColliderShape::kSphere:
      return std::make_unique<btSphereShape>(he.x);
    case ColliderShape::kBox: {
      auto box = std::make_unique<btBoxShape>(ToBt(he));
      FitMargin(*box, he);
      return box;
    }
    case ColliderShape::kCylinder: {
      std::unique_ptr<btCylinderShape> cylinder;
      if (key.direction == 0) {
        cylinder = std::make_unique<btCylinderShapeX>(ToBt(he));
      } else if (key.direction == 2) {
        cylinder = std::make_unique<btCylinderShapeZ>(ToBt(he));
      } else {
        cylinder = std::make_unique<btCylinderShape>(ToBt(he));
      }
      FitMargin(*cylinder, he);
      return cylinder;
    }
    case ColliderShape::kPlane:
      return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
  }
  return nullptr;
}

btTransform LocalPose(const ShapeKey& key) {
  return btTransform(ToBt(key.rotation), ToBt(key.offset));
}

float DerivedCcdRadius(const ShapeKey& key) {
  const glm::vec3& he = key.halfExtents;
  switch (key.shape) {
    case ColliderShape::kSphere:
      return he.x;
    case ColliderShape::kBox:
      return std::min({he.x, he.y, he.z});
    case ColliderShape::kCylinder:
      // The cross-section radius: a disc sliding on the pitch meets walls and other discs with its rim.
      // The sweep never stops it on the surface it slides on: Bullet skips colliders it already touches
      // and hits whose normal does not oppose the motion.
      return he[(key.direction + 1) % 3];
    case ColliderShape::kPlane:
      return 0;
  }
  return 0;
}

btTransform WorldPose(const Transform& transform) {
  return btTransform(ToBt(transform.rotation()), ToBt(transform.position()));
}

std::uint64_t PoseSignature(const Transform& transform) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
  };
  for (const Transform* t = &transform; t; t = t->parent()) {
    mix(reinterpret_cast<std::uintptr_t>(t));
    mix(t->changeCount());
  }
  return hash;
}

}  // namespace engine::physics3d_internal
