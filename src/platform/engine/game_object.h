#pragma once
// A named thing in a scene: a transform plus the components that give it behaviour.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace engine {

class Device;

class GameObject final : public Object {
 public:
  // Objects are created by the device (Device::CreateGameObject, Instantiate, scene builders).
  GameObject(Device& device, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Device& device() const { return *device_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Activating an object for the first time wakes its components (Awake), as scene loads do.
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  // Adds a component. Outside a scene build or template instantiation its Awake runs at once when the
  // object is active; inside one, after the whole build. Start follows before its first Update.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    // Components ask for their neighbours every frame (layout, physics sync); the answer only changes
    // when a component is added or dies, so it is kept per type until then, and a frame pays no RTTI.
    const std::type_info* type = &typeid(T);
    for (const FoundComponent& found : found_) {
      if (found.type == type) return static_cast<T*>(found.component);
    }
    T* result = nullptr;
    for (const auto& c : components_) {
      if (!c->IsAlive()) continue;
      if (auto* typed = dynamic_cast<T*>(c.get())) {
        result = typed;
        break;
      }
    }
    found_.push_back({type, result});
    return result;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> result;
    for (const auto& c : components_) {
      if (!c->IsAlive()) continue;
      if (auto* typed = dynamic_cast<T*>(c.get())) result.push_back(typed);
    }
    return result;
  }
  // Searches this object and its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (Transform* child : transform_.children()) {
      if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> result;
    CollectInChildren<T>(result, includeInactive);
    return result;
  }
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent()) {
      if (T* found = t->gameObject().GetComponent<T>()) return found;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Path from the root, names joined by '/'; the automation driver addresses objects by it.
  std::string path() const;

 private:
  friend class Device;
  void Attach(std::unique_ptr<Component> component);
  // Called whenever the component list changes (an attach, a death).
  void ForgetFoundComponents() const { found_.clear(); }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* c : GetComponents<T>()) out.push_back(c);
    for (Transform* child : transform_.children())
      child->gameObject().CollectInChildren<T>(out, includeInactive);
  }

  Device* device_;
  Transform transform_;
  bool activeSelf_ = true;
  // activeInHierarchy as of the device's hierarchy version `activeVersion_`: every component's Update
  // and FixedUpdate asks it, and it only changes when an object is (de)activated or moved to a parent.
  mutable std::uint64_t activeVersion_ = 0;
  mutable bool activeInHierarchy_ = true;
  bool dontDestroyOnLoad_ = false;
  bool pendingDestroy_ = false;
  std::vector<std::unique_ptr<Component>> components_;
  // GetComponent's answers by requested type (null included). The pointer is the T* itself, stored
  // untyped because T may be an interface rather than a Component.
  struct FoundComponent {
    const std::type_info* type;
    void* component;
  };
  mutable std::vector<FoundComponent> found_;
};

}  // namespace engine
