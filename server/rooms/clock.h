// Where the service reads the time. Tests and the in-memory transport use a manual clock so a
// two-minute room time-to-live passes in microseconds and every run is the same.
#pragma once

#include <chrono>

namespace rooms {

using Micros = std::chrono::microseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Micros Now() const = 0;
};

class ManualClock final : public Clock {
 public:
  Micros Now() const override { return now_; }
  // Time never runs backwards; an earlier value is a caller bug.
  void Set(Micros now);
  void Advance(Micros by) { Set(now_ + by); }

 private:
  Micros now_{0};
};

// Monotonic time since the clock was made, so server times are small and never jump with the wall clock.
class SteadyClock final : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  Micros Now() const override {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - start_);
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace rooms
