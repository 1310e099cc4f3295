/*
 * Turns a collider and its transforms into the plain values its fixtures are made from.
 * DescribeCollider gathers shape, surface, layer and geometry into a FixtureKey with the scale
 * already applied; PoseSignature folds a chain of transforms into one number that can be compared
 * to notice a change.
 */
#include "platform/physics2d/internal/conversions.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace engine::physics2d_internal {
namespace {

// Below this a Box2D shape degenerates; a zero-sized collider still gets a tiny, well-formed shape.
constexpr float kMinimumExtent = 1e-4f;

}  // namespace

float ZAngle(const glm::quat& rotation) {
  const glm::vec3 x = rotation * glm::vec3(1, 0, 0);
  return std::atan2(x.y, x.x);
}

std::uint64_t PoseSignature(const Transform& transform) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
  };
  for (const Transform* t = &transform; t; t = t->parent()) {
    // The address goes in beside the change count, so a different parent alters the result even if
    // its count is equal.
    mix(reinterpret_cast<std::uintptr_t>(t));
    mix(t->changeCount());
  }
  return hash;
}

FixtureKey DescribeCollider(const Collider2D& collider, BodyState* owner, const Transform* ownerTransform) {
  FixtureKey key;
  key.shape = collider.shape();
  key.owner = owner;
  key.isTrigger = collider.isTrigger;
  key.friction = collider.material.friction;
  key.bounciness = collider.material.bounciness;
  key.layer = collider.gameObject().layer;
  const Transform& transform = collider.transform();
  const glm::vec3 signedScale = transform.lossyScale();
  const glm::vec2 scale = glm::abs(glm::vec2(signedScale));

  // A point of the collider's local plane in the frame its fixtures are made in: the body's (through
  // the chain of local transforms, stable values unlike a difference of world poses), or its own
  // static body's.
  glm::quat chainRotation(1.0f, 0.0f, 0.0f, 0.0f);
  if (owner) {
    // Each parent's rotation is multiplied on the left, which leaves the collider's rotation
    // relative to the owner. The owner's own rotation stays out, as the body's frame has it.
    for (const Transform* t = &transform; t && t != ownerTransform; t = t->parent()) {
      chainRotation = t->localRotation() * chainRotation;
    }
  }
  auto toFrame = [&](const glm::vec2& local) -> glm::vec2 {
    if (!owner) return glm::vec2(signedScale) * local;
    glm::vec3 p(local, 0.0f);
    for (const Transform* t = &transform; t && t != ownerTransform; t = t->parent()) {
      p = t->localRotation() * (t->localScale() * p) + t->localPosition();
    }
    // The loop stops below the owner, so its scale is applied here. A child at (1, 0) with unit
    // scale and a local point (0.5, 0) gives (1.5, 0), and an owner scale of 2 makes that (3, 0).
    return glm::vec2(ownerTransform->lossyScale()) * glm::vec2(p);
  };
  key.offset = toFrame(collider.offset);
  key.angle = owner ? ZAngle(chainRotation) : 0.0f;

  switch (collider.shape()) {
    case Collider2DShape::kCircle:
      key.radius = std::max(
          std::abs(static_cast<const CircleCollider2D&>(collider).radius) * std::max(scale.x, scale.y),
          kMinimumExtent);
      break;
    case Collider2DShape::kBox: {
      const auto& box = static_cast<const BoxCollider2D&>(collider);
      // Sizes use the absolute scale, while toFrame keeps the sign so that a mirrored object
      // mirrors its offset. A size of (1, 1) at scale (2, 3) gives half extents (1, 1.5).
      key.halfExtents = glm::max(glm::abs(box.size) * scale * 0.5f, glm::vec2(kMinimumExtent));
      key.skin = std::max(0.0f, box.edgeRadius);
      break;
    }
    case Collider2DShape::kEdge: {
      const auto& edge = static_cast<const EdgeCollider2D&>(collider);
      // The offset is added in local space, before the transform, so it is scaled and rotated with
      // the points.
      for (const glm::vec2& p : edge.points) key.points.push_back(toFrame(p + collider.offset));
      key.skin = std::max(0.0f, edge.edgeRadius);
      break;
    }
  }
  return key;
}

}  // namespace engine::physics2d_internal
