#include "platform/engine/component.h"

#include <cassert>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/internal/scheduler.h"

namespace engine {

Component::~Component() = default;

GameObject& Component::gameObject() const {
  assert(gameObject_ && "component used before it was attached");
  return *gameObject_;
}

Transform& Component::transform() const {
  return gameObject().transform();
}

Device& Component::device() const {
  return gameObject().device();
}

const Time& Component::time() const {
  return device().time();
}

bool Component::isActiveAndEnabled() const {
  return enabled && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::Invoke(std::string name, double seconds, std::function<void()> call) {
  device().scheduler().Invoke(*this, std::move(name), time().time + seconds, 0, std::move(call));
}

void Component::InvokeRepeating(std::string name, double seconds, double repeatRate,
                                std::function<void()> call) {
  device().scheduler().Invoke(*this, std::move(name), time().time + seconds, repeatRate, std::move(call));
}

void Component::CancelInvoke(std::string_view name) {
  device().scheduler().CancelInvoke(*this, name);
}

void Component::CancelInvoke() {
  device().scheduler().CancelAllInvokes(*this);
}

bool Component::IsInvoking(std::string_view name) const {
  return device().scheduler().IsInvoking(*this, name);
}

bool Component::IsInvoking() const {
  return device().scheduler().IsInvoking(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  // A routine cannot run on an inactive object; like the engine the game was written against, the
  // request is dropped.
  if (!gameObject().activeInHierarchy()) return {};
  return device().scheduler().Start(*this, std::move(routine), time().time);
}

void Component::StopCoroutine(RoutineHandle handle) {
  device().scheduler().Stop(handle);
}

void Component::StopAllCoroutines() {
  device().scheduler().StopAll(*this);
}

}  // namespace engine
