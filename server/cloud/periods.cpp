#include "cloud/periods.h"

#include <chrono>
#include <cstdio>

namespace cloud {

namespace {

using namespace std::chrono;

sys_days DayOf(std::int64_t unixSeconds) {
  return floor<days>(sys_seconds{seconds{unixSeconds}});
}

// Monday of ISO week 1 of `isoYear`: the week that holds 4 January.
sys_days FirstIsoMonday(int isoYear) {
  const sys_days jan4{year{isoYear} / January / 4};
  const weekday wd{jan4};
  // iso_encoding: Monday 1 .. Sunday 7.
  return jan4 - days{wd.iso_encoding() - 1};
}

}  // namespace

std::string MonthKey(std::int64_t unixSeconds) {
  const year_month_day ymd{DayOf(unixSeconds)};
  char text[32];
  std::snprintf(text, sizeof(text), "M%04d-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()));
  return text;
}

std::string WeekKey(std::int64_t unixSeconds) {
  const sys_days day = DayOf(unixSeconds);
  int isoYear = static_cast<int>(year_month_day{day}.year());
  // The ISO year is the calendar year of this week's Thursday.
  if (day >= FirstIsoMonday(isoYear + 1)) {
    ++isoYear;
  } else if (day < FirstIsoMonday(isoYear)) {
    --isoYear;
  }
  const int week = static_cast<int>((day - FirstIsoMonday(isoYear)).count() / 7) + 1;
  char text[32];
  std::snprintf(text, sizeof(text), "W%04d-%02d", isoYear, week);
  return text;
}

}  // namespace cloud
