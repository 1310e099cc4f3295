#include "platform/engine/routine.h"

#include <cassert>

#include "platform/engine/internal/scheduler.h"

namespace engine {

void WaitForSeconds::await_suspend(Routine::Handle handle) const {
  Scheduler* scheduler = handle.promise().scheduler;
  assert(scheduler && "a routine must be started with StartCoroutine");
  scheduler->WaitUntil(handle, scheduler->now() + seconds);
}

void NextFrame::await_suspend(Routine::Handle handle) const {
  assert(handle.promise().scheduler);
  handle.promise().scheduler->WaitNextFrame(handle);
}

void EndOfFrame::await_suspend(Routine::Handle handle) const {
  assert(handle.promise().scheduler);
  handle.promise().scheduler->WaitEndOfFrame(handle);
}

}  // namespace engine
