#pragma once
// The thread the house-ads client delivers its events on. Work is run in the order it was posted; the
// main thread can wait, bounded, for everything posted so far to have run.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine::ads::internal {

class EventWorker {
 public:
  EventWorker();
  // Stops the thread; work not yet started is dropped.
  ~EventWorker();
  EventWorker(const EventWorker&) = delete;
  EventWorker& operator=(const EventWorker&) = delete;

  void Post(std::function<void()> work);
  // True once every piece of work posted before the call has run; false when `limit` passed first.
  bool WaitIdle(std::chrono::milliseconds limit) const;
  void Stop();

 private:
  void Run();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;  // a piece of work is being run
  bool stopping_ = false;
  std::thread thread_;  // last: started once the members above exist
};

}  // namespace engine::ads::internal
