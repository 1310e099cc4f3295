#pragma once
// Position, rotation and scale of a game object, relative to its parent.
//
// Conventions: y is up, forward is +z and right is +x (a left-handed frame, as the pitch data is
// written); rotations are unit quaternions.

#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  // World space.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& world);
  // Degrees, applied about z, then x, then y, the order the scene data is written in.
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;

  // Parent space.
  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& local);
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& local);
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& scale);

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  void Translate(const glm::vec3& worldOffset) { SetPosition(position() + worldOffset); }
  // Rotates by Euler angles in degrees about the local axes.
  void Rotate(const glm::vec3& degrees);
  // Turns forward towards `target` with `worldUp` as the up hint.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Local <-> world.
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(rotation()) * world;
  }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Re-parents; with `worldPositionStays` the object keeps its world pose.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::size_t childCount() const { return children_.size(); }
  Transform* GetChild(std::size_t index) const;  // null when out of range
  const std::vector<Transform*>& children() const { return children_; }
  // Direct child by name, or a '/'-separated path below this transform; null when absent.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& other) const;
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsLastSibling();

  // Incremented by every change of this transform's local values. Physics uses it to notice teleports.
  std::uint64_t changeCount() const { return changeCount_; }

 private:
  friend class Device;
  void DetachFromParent();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  std::uint64_t changeCount_ = 0;
};

}  // namespace engine
