/*
 * Works out whether an object is active through its chain of parents and tells the device when
 * SetActive changes that.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/device.h"

namespace engine {

GameObject::GameObject(Device& device, std::string objectName)
    : name(std::move(objectName)), device_(&device), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  const std::uint64_t version = device_->hierarchyVersion_;
  // The kept version starts at 0 and the device's at 1, so the first call walks the parents.
  if (activeVersion_ != version) {
    activeInHierarchy_ = true;
    for (const Transform* t = &transform_; t; t = t->parent()) {
      if (!t->gameObject().activeSelf_) {
        activeInHierarchy_ = false;
        break;
      }
    }
    activeVersion_ = version;
  }
  return activeInHierarchy_;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  // Makes the kept answer stale; without it the next query would repeat wasActive. Under an
  // inactive parent both are false and neither device call runs.
  device_->HierarchyChanged();
  const bool isActive = activeInHierarchy();
  if (wasActive && !isActive) device_->OnDeactivated(*this);
  if (!wasActive && isActive) device_->WakeSubtree(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  device_->AttachComponent(*this, std::move(component));
}

std::string GameObject::path() const {
  std::string result = name;
  // Prepends each ancestor in turn: C under B under A becomes B/C, then A/B/C.
  for (const Transform* t = transform_.parent(); t; t = t->parent())
    result = t->gameObject().name + "/" + result;
  return result;
}

}  // namespace engine
