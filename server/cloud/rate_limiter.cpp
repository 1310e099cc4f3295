#include "cloud/rate_limiter.h"

#include <algorithm>

namespace cloud {

namespace {
// Buckets are swept when the map grows past this, so callers that went away cost no memory for long.
constexpr std::size_t kSweepAbove = 100000;
}  // namespace

bool RateLimiter::Allow(std::string_view caller) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  if (buckets_.size() > kSweepAbove && now - lastSweep_ > std::chrono::seconds(1)) ForgetIdle(now);
  auto [it, fresh] = buckets_.try_emplace(std::string(caller), Bucket{burst_, now});
  Bucket& bucket = it->second;
  if (!fresh) {
    const double elapsed = std::chrono::duration<double>(now - bucket.last).count();
    bucket.tokens = std::min(burst_, bucket.tokens + elapsed * perSecond_);
    bucket.last = now;
  }
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

void RateLimiter::ForgetIdle(std::chrono::steady_clock::time_point now) {
  lastSweep_ = now;
  // A bucket that has refilled completely is the same as no bucket.
  const double refill = perSecond_ > 0 ? burst_ / perSecond_ : 0;
  std::erase_if(buckets_, [&](const auto& entry) {
    return std::chrono::duration<double>(now - entry.second.last).count() >= refill;
  });
}

}  // namespace cloud
