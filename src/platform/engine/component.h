#pragma once
// Behaviour attached to a game object. The device calls the hooks in its frame order:
//   Awake (once, when the object is first active), Start (once, before the first Update or FixedUpdate),
//   FixedUpdate (every 0.02 s step), Update (every frame), OnDestroy (once, when destroyed).
// Physics and user-interface kinds call the contact and trigger hooks after each physics step.

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"

namespace engine {

class Device;
class GameObject;
class Transform;
class Collider;
struct Collision;
class Collider2D;
struct Collision2D;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  virtual void Awake() {}
  virtual void Start() {}
  // The defaults tell the device that the component has no per-frame (per-step) work, and it calls them
  // no more: most components of a scene (texts, images, colliders) have none. Hazard: an override must
  // never call Component::Update() or Component::FixedUpdate() itself, or it is called no more either.
  virtual void Update() { hasUpdate_ = false; }
  virtual void FixedUpdate() { hasFixedUpdate_ = false; }
  virtual void OnDestroy() {}

  // Reports of the 3D physics kind, delivered after the physics step that found them.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  // Reports of the 2D physics kind.
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}

  // A disabled component gets no Update, FixedUpdate or Start until it is enabled again.
  bool enabled = true;
  bool isActiveAndEnabled() const;

  GameObject& gameObject() const;
  Transform& transform() const;
  Device& device() const;
  const Time& time() const;

  // Named delayed calls. Several schedulings under one name are all cancelled by CancelInvoke(name).
  // They run after Update on the frame they fall due, and die with the component.
  void Invoke(std::string name, double seconds, std::function<void()> call);
  void InvokeRepeating(std::string name, double seconds, double repeatRate, std::function<void()> call);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

  // Timed routines: the routine runs at once up to its first co_await. Stopped when the component
  // is destroyed or its object is deactivated.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

 private:
  friend class Device;
  friend class GameObject;
  // The device's scheduler, or null (logged once) for a component not yet attached.
  Scheduler* AttachedScheduler() const;

  GameObject* gameObject_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool hasUpdate_ = true;
  bool hasFixedUpdate_ = true;
  mutable bool reportedUnattached_ = false;
};

}  // namespace engine
