#include "platform/engine/routine.h"

#include <cassert>

#include "platform/engine/internal/misuse.h"
#include "platform/engine/internal/scheduler.h"

namespace engine {

namespace {

// The scheduler that resumes the routine. A routine resumed by hand, not started with StartCoroutine,
// has none: it stays suspended at this wait and never runs on, which is logged.
Scheduler* SchedulerOf(Routine::Handle handle) {
  Scheduler* scheduler = handle.promise().scheduler;
  assert(scheduler && "a routine must be started with StartCoroutine");
  if (!scheduler) [[unlikely]] {
    detail::ReportMisuse("a routine not started with StartCoroutine waited; it never resumes");
  }
  return scheduler;
}

}  // namespace

void WaitForSeconds::await_suspend(Routine::Handle handle) const {
  if (Scheduler* scheduler = SchedulerOf(handle)) scheduler->WaitUntil(handle, scheduler->now() + seconds);
}

void NextFrame::await_suspend(Routine::Handle handle) const {
  if (Scheduler* scheduler = SchedulerOf(handle)) scheduler->WaitNextFrame(handle);
}

void EndOfFrame::await_suspend(Routine::Handle handle) const {
  if (Scheduler* scheduler = SchedulerOf(handle)) scheduler->WaitEndOfFrame(handle);
}

}  // namespace engine
