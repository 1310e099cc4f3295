// The ranking periods: the UTC calendar month and the ISO 8601 week a moment falls in.
#pragma once

#include <cstdint>
#include <string>

namespace cloud {

// "M2026-12": the calendar month in UTC.
std::string MonthKey(std::int64_t unixSeconds);
// "W2026-53": the ISO week, numbered in its ISO year (which may differ from the calendar year in the
// first and last days of January and December).
std::string WeekKey(std::int64_t unixSeconds);

}  // namespace cloud
