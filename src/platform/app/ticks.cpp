/*
 * Converts between tick counts, calendar fields and decimal text. Both calendar directions count
 * whole days from kFirstDay and handle the time of day by plain arithmetic, so they undo each
 * other for valid input. Input outside the valid range gives an empty result and is not clamped.
 */
#include <charconv>
#include <chrono>

#include "platform/app.h"

namespace engine {

namespace {

namespace chrono = std::chrono;

constexpr chrono::sys_days kFirstDay = chrono::year{1} / chrono::January / 1;

}  // namespace

// For example, 36,610,000,000 ticks are 0 days and 3661 seconds: second 1, then 61 minutes left,
// giving minute 1 and hour 1, so 0001-01-01 01:01:01.
std::optional<CivilTime> CivilFromTicks(int64_t ticks) {
  if (ticks < 0 || ticks > kMaxTicks) return std::nullopt;
  const int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  const chrono::year_month_day date{kFirstDay + chrono::days{days}};
  CivilTime time;
  time.year = static_cast<int32_t>(date.year());
  time.month = static_cast<int32_t>(static_cast<unsigned>(date.month()));
  time.day = static_cast<int32_t>(static_cast<unsigned>(date.day()));
  time.fraction = static_cast<int32_t>(rest % kTicksPerSecond);
  rest /= kTicksPerSecond;
  time.second = static_cast<int32_t>(rest % 60);
  rest /= 60;
  time.minute = static_cast<int32_t>(rest % 60);
  time.hour = static_cast<int32_t>(rest / 60);
  return time;
}

std::optional<int64_t> TicksFromCivil(const CivilTime& time) {
  // These checks come before the chrono types are built, because a negative month or day would
  // turn into a huge unsigned number in the casts below.
  if (time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
      time.day > 31 || time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 ||
      time.second < 0 || time.second > 59 || time.fraction < 0 || time.fraction >= kTicksPerSecond) {
    return std::nullopt;
  }
  const chrono::year_month_day date{chrono::year{time.year}, chrono::month{static_cast<unsigned>(time.month)},
                                    chrono::day{static_cast<unsigned>(time.day)}};
  if (!date.ok()) return std::nullopt;  // 31 April, 29 February of a common year
  const int64_t days = (chrono::sys_days{date} - kFirstDay).count();
  const int64_t seconds = (int64_t{time.hour} * 60 + time.minute) * 60 + time.second;
  return days * kTicksPerDay + seconds * kTicksPerSecond + time.fraction;
}

// The range is not checked here, and ParseTicks rejects text for a negative count or one above
// kMaxTicks.
std::string FormatTicks(int64_t ticks) {
  return std::to_string(ticks);
}

std::optional<int64_t> ParseTicks(std::string_view text) {
  // from_chars alone would take a leading minus sign.
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int64_t ticks = 0;
  // Too many digits for 64 bits are reported as an error, not wrapped. Leading zeros are accepted,
  // so 007 gives 7.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ticks);
  if (error != std::errc{} || end != text.data() + text.size() || ticks > kMaxTicks) return std::nullopt;
  return ticks;
}

}  // namespace engine
