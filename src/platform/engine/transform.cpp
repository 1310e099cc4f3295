/*
 * Stores each pose as local position, rotation and scale, and derives world values on demand by
 * climbing the parent chain, so a moved parent carries its children along with nothing to refresh.
 * World setters convert into the parent's space and end in the local setters, which raise the
 * change count. That count covers this transform's own changes: a child's stays the same when its
 * parent moves. The parent pointer and the parent's child list are two sides of one link, which
 * SetParent and DetachFromParent change together.
 */
#include "platform/engine/transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"

namespace engine {
namespace {

// Euler angles as the game's scene data writes them: rotate about z, then x, then y (R = Ry * Rx * Rz).
// glm's own quat(vec3) uses another order, under which (90, 0, 180) looks up instead of down.
glm::quat FromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // Quaternion products apply right to left. For (90, 0, 180) the z turn leaves +z alone, the x
  // turn takes it to -y, and the zero y turn keeps it there.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

}  // namespace

glm::vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const glm::vec3& world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

glm::quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const {
  float y = 0, x = 0, z = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(rotation()), y, x, z);
  // Reported in [0, 360), as scene data expects.
  auto wrap = [](float a) { return std::fmod(glm::degrees(a) + 360.0f, 360.0f); };
  // The extraction can return negative angles: -90 becomes 270, while 90 becomes 450 and wraps
  // back to 90.
  return {wrap(x), wrap(y), wrap(z)};
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(FromEuler(degrees));
}

glm::vec3 Transform::lossyScale() const {
  // Multiplied per axis without regard to rotation, so it is only approximate under a rotated,
  // unevenly scaled parent.
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetLocalPosition(const glm::vec3& local) {
  localPosition_ = local;
  ++changeCount_;
}

void Transform::SetLocalRotation(const glm::quat& local) {
  // Normalizing here stops rounding errors from building up over repeated Rotate calls.
  localRotation_ = glm::normalize(local);
  ++changeCount_;
}

void Transform::SetLocalScale(const glm::vec3& scale) {
  localScale_ = scale;
  ++changeCount_;
}

void Transform::Rotate(const glm::vec3& degrees) {
  // Multiplying on the right turns about the local axes; on the left it would turn about the
  // parent's.
  SetLocalRotation(localRotation_ * FromEuler(degrees));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 direction = target - position();
  if (glm::length(direction) < 1e-6f) return;  // looking at itself: keep the current rotation
  const glm::vec3 forward = glm::normalize(direction);
  glm::vec3 up = worldUp;
  // An up hint parallel to the view direction has no defined roll; pick a stable alternative.
  if (glm::length(glm::cross(forward, up)) < 1e-6f) up = glm::vec3(0, 0, 1);
  SetRotation(glm::quatLookAtLH(forward, up));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  // Scale, then rotate, then move: with scale 2, a 90 degree y turn and position (5, 0, 0), the
  // point (1, 0, 0) becomes (2, 0, 0), (0, 0, -2), then (5, 0, -2).
  const glm::vec3 inParent = localRotation_ * (localScale_ * local) + localPosition_;
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  // Undoes TransformPoint in reverse, outermost ancestor first. An axis scaled to zero has no
  // inverse and gives 0 instead of infinity.
  const glm::vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const glm::vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  auto safeDivide = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
  return {safeDivide(unrotated.x, localScale_.x), safeDivide(unrotated.y, localScale_.y),
          safeDivide(unrotated.z, localScale_.z)};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  assert(parent != this);
  if (parent == parent_) return;
  // Refuse cycles: a transform can never become its own ancestor.
  if (parent && parent->IsChildOf(*this)) return;
  // Read the world pose before relinking; afterwards these getters would climb the new parent's
  // chain.
  const glm::vec3 worldPosition = position();
  const glm::quat worldRotation = rotation();
  const glm::vec3 worldScale = lossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Needed although detaching also notifies: a former root has no parent, so DetachFromParent
  // returns early.
  gameObject().device().HierarchyChanged();
  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    // World scale 2 under a parent of scale 4 gives local 0.5. Where the parent's scale is zero,
    // the world value is kept as the local one.
    const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    auto safeDivide = [](float v, float s) { return s == 0.0f ? v : v / s; };
    SetLocalScale({safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                   safeDivide(worldScale.z, parentScale.z)});
  } else {
    // The local values stay, but the world pose may have jumped, so the change is still counted.
    ++changeCount_;
  }
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  gameObject().device().HierarchyChanged();
}

Transform* Transform::GetChild(std::size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->gameObject().name != head) continue;
    if (slash == std::string_view::npos) return child;
    // A failed branch does not end the search: with two children named "Arm", "Arm/Hand" tries the
    // second when the first has no "Hand".
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// A transform counts as a child of itself, which lets SetParent's cycle check also refuse
// self-parenting.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

std::size_t Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  // Removed first, so the index refers to the list without this transform: moving a to 2 in [a, b,
  // c] leaves [b, c], then gives [b, c, a]. Larger indices are clamped to the end.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->children_.size());
}

}  // namespace engine
