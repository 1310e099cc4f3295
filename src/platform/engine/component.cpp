#include "platform/engine/component.h"

#include <cassert>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/internal/misuse.h"
#include "platform/engine/internal/scheduler.h"

namespace engine {

Component::~Component() = default;

GameObject& Component::gameObject() const {
  assert(gameObject_ && "component used before it was attached");
  // Nothing sound can stand in for the object; see StopOnMisuse.
  if (!gameObject_) [[unlikely]] {
    detail::StopOnMisuse("component used before it was attached");
  }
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

Scheduler* Component::AttachedScheduler() const {
  if (gameObject_) return &device().scheduler();
  // Before AddComponent has attached it (in its own constructor), a component has no clock to wait on:
  // the request is dropped, as one on an inactive object is, and the mistake is logged once.
  if (!reportedUnattached_) {
    reportedUnattached_ = true;
    detail::ReportMisuse(
        "a component scheduled or cancelled a delayed call or routine before it was attached; "
        "it is dropped (schedule in Awake or Start)");
  }
  return nullptr;
}

void Component::Invoke(std::string name, double seconds, std::function<void()> call) {
  if (Scheduler* s = AttachedScheduler()) {
    s->Invoke(*this, std::move(name), time().time + seconds, 0, std::move(call));
  }
}

void Component::InvokeRepeating(std::string name, double seconds, double repeatRate,
                                std::function<void()> call) {
  if (Scheduler* s = AttachedScheduler()) {
    s->Invoke(*this, std::move(name), time().time + seconds, repeatRate, std::move(call));
  }
}

void Component::CancelInvoke(std::string_view name) {
  if (Scheduler* s = AttachedScheduler()) s->CancelInvoke(*this, name);
}

void Component::CancelInvoke() {
  if (Scheduler* s = AttachedScheduler()) s->CancelAllInvokes(*this);
}

bool Component::IsInvoking(std::string_view name) const {
  const Scheduler* s = AttachedScheduler();
  return s && s->IsInvoking(*this, name);
}

bool Component::IsInvoking() const {
  const Scheduler* s = AttachedScheduler();
  return s && s->IsInvoking(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  Scheduler* s = AttachedScheduler();
  // A routine cannot run on an inactive object either: the request is dropped.
  if (!s || !gameObject().activeInHierarchy()) return {};
  return s->Start(*this, std::move(routine), time().time);
}

void Component::StopCoroutine(RoutineHandle handle) {
  if (Scheduler* s = AttachedScheduler()) s->Stop(handle);
}

void Component::StopAllCoroutines() {
  if (Scheduler* s = AttachedScheduler()) s->StopAll(*this);
}

}  // namespace engine
