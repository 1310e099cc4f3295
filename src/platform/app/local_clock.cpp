#include <cassert>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/app.h"

namespace engine {

namespace {

// 1970-01-01 00:00:00 as a tick count.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

using TickDuration = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;

int64_t FloorDiv(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

int64_t SystemLocalClock::NowTicks() {
  const int64_t sinceEpoch =
      std::chrono::duration_cast<TickDuration>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(FloorDiv(sinceEpoch, kTicksPerSecond));
  // localtime_r reads TZ only once per process unless tzset is called; calling it each time lets a
  // changed TZ take effect and costs a string comparison when nothing changed.
  tzset();
  std::tm local{};
  const long offsetSeconds = localtime_r(&seconds, &local) != nullptr ? local.tm_gmtoff : 0;
  return kUnixEpochTicks + sinceEpoch + int64_t{offsetSeconds} * kTicksPerSecond;
}

ManualLocalClock::ManualLocalClock(int64_t startTicks) : ticks_(startTicks) {
  assert(startTicks >= 0 && startTicks <= kMaxTicks);
}

int64_t ManualLocalClock::NowTicks() {
  return ticks_.load();
}

void ManualLocalClock::Set(int64_t ticks) {
  assert(ticks >= 0 && ticks <= kMaxTicks);
  ticks_.store(ticks);
}

void ManualLocalClock::Advance(int64_t ticks) {
  const int64_t now = ticks_.fetch_add(ticks) + ticks;
  assert(now >= 0 && now <= kMaxTicks);
  (void)now;
}

void ManualLocalClock::AdvanceSeconds(double seconds) {
  Advance(std::llround(seconds * static_cast<double>(kTicksPerSecond)));
}

}  // namespace engine
