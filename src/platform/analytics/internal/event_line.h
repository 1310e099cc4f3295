#pragma once
// One analytics event as its line of the log file.

#include <chrono>
#include <string>

#include "platform/analytics/analytics.h"

namespace engine::analytics_internal {

// The event as one line of compact JSON with its UTC time to the second, ending in a newline. Values
// keep their order; a double that is not finite is written as null, which JSON can carry.
std::string EventLine(const AnalyticsEvent& event, std::chrono::system_clock::time_point time);

}  // namespace engine::analytics_internal
