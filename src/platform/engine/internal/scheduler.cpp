/*
 * Runs components' delayed calls and coroutines in two passes: RunDue takes due calls, then timed
 * and next-frame routines, and RunEndOfFrame takes end-of-frame waits. An awaitable records a wake
 * condition on its routine's entry, which a later pass checks before calling Resume. Cancelling
 * marks a call and finishing clears a routine's handle; Compact erases such entries afterwards, so
 * a pass can walk by index while user code adds or cancels work. Each entry shares its owner's
 * life flag, so a dead owner is detected without touching it.
 */
#include "platform/engine/internal/scheduler.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/component.h"

namespace engine {

Scheduler::~Scheduler() {
  for (auto& r : routines_) {
    if (r->handle) r->handle.destroy();
  }
}

void Scheduler::Invoke(Component& owner, std::string name, double due, double repeatRate,
                       std::function<void()> call) {
  calls_.push_back(
      Call{nextSequence_++, &owner, owner.LifeFlag(), std::move(name), due, repeatRate, std::move(call)});
}

// Marks rather than erases, because a call being run by RunDue can get here and erasing would
// shift the indices that pass still holds.
void Scheduler::CancelInvoke(const Component& owner, std::string_view name) {
  for (Call& c : calls_) {
    if (c.owner == &owner && c.name == name) c.cancelled = true;
  }
}

void Scheduler::CancelAllInvokes(const Component& owner) {
  for (Call& c : calls_) {
    if (c.owner == &owner) c.cancelled = true;
  }
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.cancelled && *c.ownerAlive && c.owner == &owner && c.name == name;
  });
}

bool Scheduler::IsInvoking(const Component& owner) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return !c.cancelled && *c.ownerAlive && c.owner == &owner; });
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine, double now) {
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  // The routine runs to its first wait below, and WaitForSeconds counts from now_, so the clock
  // must be current first.
  now_ = std::max(now_, now);
  auto running = std::make_unique<Running>();
  running->id = nextRoutineId_++;
  running->owner = &owner;
  running->ownerAlive = owner.LifeFlag();
  running->handle = handle;
  handle.promise().scheduler = this;
  handle.promise().id = running->id;
  // Entries are heap-allocated, so this reference survives routines_ growing when the routine
  // starts another one.
  Running& ref = *running;
  routines_.push_back(std::move(running));
  const RoutineHandle result{ref.id};
  Resume(ref);
  return result;
}

void Scheduler::Stop(RoutineHandle handle) {
  for (auto& r : routines_) {
    if (r->id != handle.id || !r->handle) continue;
    r->stopped = true;
    // A routine that stops itself is freed once it has suspended, never while its frame is running.
    if (!r->resuming) {
      r->handle.destroy();
      r->handle = {};
    }
  }
}

void Scheduler::StopAll(const Component& owner) {
  for (auto& r : routines_) {
    if (r->owner == &owner && r->handle) Stop(RoutineHandle{r->id});
  }
}

Scheduler::Running* Scheduler::FindRunning(Routine::Handle handle) {
  const std::uint64_t id = handle.promise().id;
  for (auto& r : routines_) {
    if (r->id == id) return r.get();
  }
  return nullptr;
}

void Scheduler::WaitUntil(Routine::Handle handle, double due) {
  Running* r = FindRunning(handle);
  assert(r && "a routine awaited outside its scheduler");
  if (!r) return;
  r->wake = Wake::kTime;
  r->due = due;
}

void Scheduler::WaitNextFrame(Routine::Handle handle) {
  Running* r = FindRunning(handle);
  assert(r && "a routine awaited outside its scheduler");
  if (!r) return;
  r->wake = Wake::kNextFrame;
  // RunDue wants a strictly later frame: a wait recorded with frame_ at 7 is passed over in frame
  // 7 and wakes in frame 8.
  r->frame = frame_;
}

void Scheduler::WaitEndOfFrame(Routine::Handle handle) {
  Running* r = FindRunning(handle);
  assert(r && "a routine awaited outside its scheduler");
  if (!r) return;
  r->wake = Wake::kEndOfFrame;
}

void Scheduler::Resume(Running& running) {
  // Cleared before resuming, because the next wait the routine reaches sets it again from inside
  // resume().
  running.wake = Wake::kNone;
  running.resuming = true;
  running.handle.resume();
  running.resuming = false;
  // Back here the coroutine is suspended, so its frame can be freed if it finished, stopped itself
  // or lost its owner while running.
  if (running.handle && (running.handle.done() || running.stopped || !*running.ownerAlive)) {
    running.handle.destroy();
    running.handle = {};
  }
}

void Scheduler::RunDue(double now, std::int64_t frame) {
  now_ = now;
  frame_ = frame;

  // Only calls that exist now run in this pass; a call scheduled by one of them waits for the next frame.
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (!c.cancelled && *c.ownerAlive && c.due <= now) due.push_back(i);
  }
  std::sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) {
    if (calls_[a].due != calls_[b].due) return calls_[a].due < calls_[b].due;
    return calls_[a].sequence < calls_[b].sequence;
  });
  for (std::size_t index : due) {
    Call& c = calls_[index];
    if (c.cancelled || !*c.ownerAlive) continue;
    std::function<void()> call = c.call;  // the vector may grow while the call runs
    if (c.repeatRate > 0) {
      // Updated before the call, since c may dangle once calls_ grows and the call may cancel its
      // own repeat. Stepping from the due time avoids drift, with one run per pass: due 1.0, rate
      // 0.5 and now 2.2 give 1.5, which runs in the next pass.
      c.due += c.repeatRate;
    } else {
      c.cancelled = true;
    }
    // Like the engine the game was written against, delayed calls run even while the component is
    // disabled; only destruction or cancellation stops them.
    call();
  }

  // Routines started by the resumes below already ran to their first wait in Start, so they are
  // left for a later pass.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Running& r = *routines_[i];
    if (!r.handle || r.resuming || !*r.ownerAlive) continue;
    const bool wake =
        (r.wake == Wake::kTime && r.due <= now) || (r.wake == Wake::kNextFrame && frame > r.frame);
    if (wake) Resume(r);
  }
  Compact();
}

void Scheduler::RunEndOfFrame() {
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Running& r = *routines_[i];
    if (r.handle && !r.resuming && *r.ownerAlive && r.wake == Wake::kEndOfFrame) Resume(r);
  }
}

void Scheduler::DropDead() {
  for (auto& r : routines_) {
    // A routine that is still running is skipped; Resume frees it after it suspends.
    if (r->handle && !r->resuming && !*r->ownerAlive) {
      r->handle.destroy();
      r->handle = {};
    }
  }
  for (Call& c : calls_) {
    if (!*c.ownerAlive) c.cancelled = true;
  }
  Compact();
}

void Scheduler::Compact() {
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
  std::erase_if(routines_, [](const std::unique_ptr<Running>& r) { return !r->handle && !r->resuming; });
}

}  // namespace engine
