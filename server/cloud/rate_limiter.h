// Token buckets by caller, so one caller cannot flood the service. Kept in the instance's memory: a
// limit per instance, which is what protects that instance.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cloud {

class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

  // Takes one request from `caller`'s bucket; false when it is empty.
  bool Allow(std::string_view caller);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  void ForgetIdle(std::chrono::steady_clock::time_point now);

  const double perSecond_;
  const double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::chrono::steady_clock::time_point lastSweep_{};
};

}  // namespace cloud
