// The service's wall clock, injectable so tests can stand at a period boundary.
#pragma once

#include <atomic>
#include <cstdint>

namespace cloud {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual std::int64_t NowSeconds() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t NowSeconds() const override;
};

// A clock that stands where it is set; safe to move while requests are served.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t seconds) : seconds_(seconds) {}
  std::int64_t NowSeconds() const override { return seconds_.load(); }
  void Set(std::int64_t seconds) { seconds_.store(seconds); }

 private:
  std::atomic<std::int64_t> seconds_;
};

}  // namespace cloud
