/*
 * Runs posted work one piece at a time on a single thread; the queue and both flags share one
 * mutex, and one condition variable wakes the worker as well as callers waiting for idle.
 */
#include "platform/ads/internal/event_worker.h"

#include <utility>

namespace engine::ads::internal {

EventWorker::EventWorker() : thread_([this] { Run(); }) {}

EventWorker::~EventWorker() {
  Stop();
}

void EventWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void EventWorker::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(work));
  }
  changed_.notify_all();
}

bool EventWorker::WaitIdle(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return stopping_ || (queue_.empty() && !running_); });
}

void EventWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    // Run without the lock, so the work itself may call Post; running_ stays true meanwhile, which
    // keeps WaitIdle waiting although the queue may already be empty.
    work();
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace engine::ads::internal
