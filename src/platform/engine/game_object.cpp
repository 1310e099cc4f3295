/*
 * Works out whether an object is active from its whole chain of parents, and hands activity
 * changes and new components to the device, which wakes components or stops their routines.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/device.h"

namespace engine {

GameObject::GameObject(Device& device, std::string objectName)
    : name(std::move(objectName)), device_(&device), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (!t->gameObject().activeSelf_) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Compared before and after the switch because an inactive ancestor can mask it: enabling a
  // child under an inactive parent wakes nothing until the parent is activated.
  const bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  const bool isActive = activeInHierarchy();
  if (wasActive && !isActive) device_->OnDeactivated(*this);
  if (!wasActive && isActive) device_->WakeSubtree(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  device_->AttachComponent(*this, std::move(component));
}

std::string GameObject::path() const {
  std::string result = name;
  for (const Transform* t = transform_.parent(); t; t = t->parent())
    result = t->gameObject().name + "/" + result;
  return result;
}

}  // namespace engine
