#pragma once
// The device's waiting machinery: named delayed calls and timed routines, both owned by a component.
// Part of the device; game code reaches it through Component::Invoke and StartCoroutine.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/routine.h"

namespace engine {

class Component;

class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void Invoke(Component& owner, std::string name, double due, double repeatRate, std::function<void()> call);
  void CancelInvoke(const Component& owner, std::string_view name);
  void CancelAllInvokes(const Component& owner);
  bool IsInvoking(const Component& owner, std::string_view name) const;
  bool IsInvoking(const Component& owner) const;

  RoutineHandle Start(Component& owner, Routine routine, double now);
  void Stop(RoutineHandle handle);
  void StopAll(const Component& owner);

  // Called by the awaitables of the running routine.
  void WaitUntil(Routine::Handle handle, double due);
  void WaitNextFrame(Routine::Handle handle);
  void WaitEndOfFrame(Routine::Handle handle);

  // The delayed-call phase: due calls in order of due time (then of scheduling), then due routines.
  void RunDue(double now, std::int64_t frame);
  // The end-of-frame phase.
  void RunEndOfFrame();
  // Frees routines of dead owners; cheap when nothing died.
  void DropDead();

  double now() const { return now_; }

 private:
  struct Call {
    std::uint64_t sequence;
    Component* owner;
    std::shared_ptr<bool> ownerAlive;
    std::string name;
    double due;
    double repeatRate;  // <= 0: once
    std::function<void()> call;
    bool cancelled = false;
  };
  enum class Wake { kNone, kTime, kNextFrame, kEndOfFrame };
  struct Running {
    std::uint64_t id;
    Component* owner;
    std::shared_ptr<bool> ownerAlive;
    Routine::Handle handle;
    Wake wake = Wake::kNone;
    double due = 0;
    std::int64_t frame = 0;  // frame in which a NextFrame wait was requested
    bool stopped = false;
    bool resuming = false;
  };

  Running* FindRunning(Routine::Handle handle);
  void Resume(Running& running);
  void Compact();

  std::vector<Call> calls_;
  std::vector<std::unique_ptr<Running>> routines_;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t nextRoutineId_ = 1;
  std::int64_t frame_ = 0;
  double now_ = 0;
};

}  // namespace engine
