/*
 * Reads the system clock and truncates the time to whole Unix seconds.
 */
#include "cloud/clock.h"

#include <chrono>

namespace cloud {

std::int64_t SystemClock::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace cloud
