/*
 * Exercises the tick and calendar conversions, the local clocks, link opening, the quit request
 * and the device loggers. The app gets its logger, clock and launcher from outside, so the tests
 * hand it a clock they move themselves, a log that writes to a string and a launcher that only
 * records its arguments. No browser is started and the results do not depend on the current time,
 * except in the time zone test. That one reads the real clock and changes the process environment,
 * which its fixture puts back.
 */
#include "platform/app.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"

namespace engine {
namespace {

// The time lists year, month, day, hour, minute, second and fraction, the last in ticks of 100
// nanoseconds. For example 315359990000001 is 364 whole days, 86399 seconds and 1 tick, which
// gives 31 December of year 1 at 23:59:59 with fraction 1.
struct TickCase {
  const char* text;
  CivilTime time;
};

TEST(TicksTest, ConvertBetweenTextTicksAndCivilTime) {
  const std::vector<TickCase> cases = {
      {"0", {1, 1, 1, 0, 0, 0, 0}},
      {"315359990000001", {1, 12, 31, 23, 59, 59, 1}},
      {"621355968000000000", {1970, 1, 1, 0, 0, 0, 0}},
      {"630874655999999999", {2000, 2, 29, 23, 59, 59, 9'999'999}},
      {"636913312439118356", {2019, 4, 20, 4, 27, 23, 9'118'356}},
      {"637185744000000000", {2020, 2, 29, 12, 0, 0, 0}},
      {"638448480000000000", {2024, 3, 1, 0, 0, 0, 0}},
      {"3155378975999999999", {9999, 12, 31, 23, 59, 59, 9'999'999}},
  };
  // Checks both directions for each row, so an error that cancels itself out in a round trip still
  // shows against the fixed text and date.
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<int64_t> ticks = ParseTicks(c.text);
    ASSERT_TRUE(ticks.has_value());
    EXPECT_EQ(FormatTicks(*ticks), c.text);
    EXPECT_EQ(CivilFromTicks(*ticks), c.time);
    EXPECT_EQ(TicksFromCivil(c.time), ticks);
  }
}

// The Gregorian calendar repeats every 400 years, so the first and last 410 years, day by day, cover
// every kind of day and both ends of the range.
TEST(TicksTest, DaysRoundTripInCalendarOrderAtBothEndsOfTheRange) {
  // Counting 366 days for each year gives 150060 days, slightly more than 410 real years, so the
  // span cannot fall short of a full 400-year cycle.
  constexpr int64_t kSpan = int64_t{410} * 366;
  constexpr int64_t kLastDay = kMaxTicks / kTicksPerDay;
  for (const int64_t first : {int64_t{0}, kLastDay - kSpan}) {
    // Starts empty for each span. Otherwise the first day of the late span would be compared with
    // the last day of the early one and fail.
    std::optional<CivilTime> previous;
    for (int64_t day = first; day <= std::min(first + kSpan, kLastDay); ++day) {
      // A different time of day each day, so every field takes many values.
      const int64_t ticks = day * kTicksPerDay + (day * 7'919'000'003) % kTicksPerDay;
      // Day 1 gets 7919000003 extra ticks, which is 00:13:11 with fraction 9000003. At the last
      // day the product is about 2.9e16, well within int64.
      const std::optional<CivilTime> time = CivilFromTicks(ticks);
      ASSERT_TRUE(time.has_value()) << ticks;
      ASSERT_EQ(TicksFromCivil(*time), ticks);
      if (previous) {
        const bool nextDay =
            time->year == previous->year && time->month == previous->month && time->day == previous->day + 1;
        // A new year is accepted only as a step from 31 December to 1 January.
        const bool nextMonth =
            time->day == 1 && ((time->year == previous->year && time->month == previous->month + 1) ||
                               (time->year == previous->year + 1 && time->month == 1 &&
                                previous->month == 12 && previous->day == 31));
        ASSERT_TRUE(nextDay || nextMonth) << time->year << "-" << time->month << "-" << time->day;
      }
      previous = time;
    }
  }
}

TEST(TicksTest, OutOfRangeValuesAreRejected) {
  EXPECT_EQ(CivilFromTicks(-1), std::nullopt);
  EXPECT_EQ(CivilFromTicks(kMaxTicks + 1), std::nullopt);

  // Each entry breaks one field just past its range. 29 February 1900 is invalid because a century
  // year is a leap year only when divisible by 400, while the same day in 2000 is among the
  // accepted cases above.
  const std::vector<CivilTime> invalid = {
      {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0},         {2019, 0, 1, 0, 0, 0, 0},
      {2019, 13, 1, 0, 0, 0, 0}, {2019, 1, 0, 0, 0, 0, 0},          {2019, 4, 31, 0, 0, 0, 0},
      {2019, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},         {2019, 1, 1, 24, 0, 0, 0},
      {2019, 1, 1, -1, 0, 0, 0}, {2019, 1, 1, 0, 60, 0, 0},         {2019, 1, 1, 0, 0, 60, 0},
      {2019, 1, 1, 0, 0, 0, -1}, {2019, 1, 1, 0, 0, 0, 10'000'000},
  };
  for (const CivilTime& time : invalid) {
    EXPECT_EQ(TicksFromCivil(time), std::nullopt)
        << time.year << "-" << time.month << "-" << time.day << " " << time.hour << ":" << time.minute << ":"
        << time.second << "." << time.fraction;
  }

  // The last string is built with an explicit length of 4 to keep the zero byte inside it. Its
  // literal is split in two because "\03" would be read as a single octal escape.
  const std::vector<std::string> malformed = {
      "",
      " 1",
      "1 ",
      "+1",
      "-1",
      "abc",
      "12a",
      "1e5",
      "0x10",
      "1.5",
      "١",
      "3155378976000000000",  // one past 9999-12-31 23:59:59.9999999
      "9223372036854775808",  // past int64
      "99999999999999999999999",
      std::string("12\0"
                  "3",
                  4),
  };
  for (const std::string& text : malformed) EXPECT_EQ(ParseTicks(text), std::nullopt) << text;
}

TEST(LocalClockTest, ManualClockStartsWhereToldAndMovesWhenAdvanced) {
  // The test and the app share this clock object, so moving it here changes what the app reports.
  auto clock = std::make_shared<ManualLocalClock>(636913312439118356);
  auto app = App::Create(nullptr, clock);
  EXPECT_EQ(app->LocalTicks(), 636913312439118356);
  EXPECT_EQ(app->LocalTicks(), 636913312439118356);
  clock->Advance(10 * kTicksPerSecond);
  // Adds 2500000 ticks to the 10 seconds before it. From 23.9118356 seconds the sum is 34.1618356,
  // which carries into the seconds and leaves the fraction 1618356.
  clock->AdvanceSeconds(0.25);
  EXPECT_EQ(CivilFromTicks(app->LocalTicks()), (CivilTime{2019, 4, 20, 4, 27, 34, 1'618'356}));
  clock->Set(0);
  EXPECT_EQ(app->LocalTicks(), 0);
}

// TZ belongs to the whole process, so a value left behind would change the local time seen by
// later tests.
class SystemClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copies the text, because the pointer from getenv may become invalid once setenv changes the
    // variable.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }

  // Leaves TZ set to the given zone; TearDown is what undoes it.
  static int64_t TicksIn(const char* zone) {
    setenv("TZ", zone, 1);
    return SystemLocalClock().NowTicks();
  }

  // Empty means that TZ was not set at all, which differs from being set to an empty string and is
  // restored by unsetting it.
  std::optional<std::string> saved_;
};

TEST_F(SystemClockTest, FollowsTheTimeZone) {
  constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
  constexpr int64_t kSlack = 5 * kTicksPerSecond;  // the readings are not taken at the same instant
  constexpr int64_t kHour = 3600 * kTicksPerSecond;

  // Whole seconds are enough, since the part cut off is under one second and the slack is five.
  const int64_t unixNow =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const int64_t utc = TicksIn("UTC0");
  // EXPECT_NEAR works on doubles, which at this size are 128 ticks apart. That is nothing beside
  // the slack of 50000000 ticks.
  EXPECT_NEAR(static_cast<double>(utc), static_cast<double>(kUnixEpochTicks + unixNow * kTicksPerSecond),
              static_cast<double>(kSlack));
  // POSIX zone strings count west as positive: "X-5:30" is five and a half hours ahead of UTC.
  EXPECT_NEAR(static_cast<double>(TicksIn("XYZ-5:30") - utc), static_cast<double>(11 * kHour / 2),
              static_cast<double>(kSlack));
  EXPECT_NEAR(static_cast<double>(TicksIn("ABC8") - utc), static_cast<double>(-8 * kHour),
              static_cast<double>(kSlack));
  // A named zone comes from the time zone database (Tokyo has had no daylight saving since 1951).
  if (std::filesystem::exists("/usr/share/zoneinfo/Asia/Tokyo")) {
    EXPECT_NEAR(static_cast<double>(TicksIn("Asia/Tokyo") - utc), static_cast<double>(9 * kHour),
                static_cast<double>(kSlack));
  }
}

struct UrlCase {
  const char* url;
  bool opened;
};

TEST(AppTest, OpensOnlyHttpsPagesAndMailDraftsAndNeverThroughAShell) {
  std::ostringstream logged;
  auto log = Logger::CreateWithSink("device-1", std::make_shared<spdlog::sinks::ostream_sink_st>(logged));
  std::vector<std::vector<std::string>> launched;
  // Stands in for the real launcher. It returns true so that OpenURL reports success whenever it
  // gets as far as launching.
  auto app = App::Create(log, nullptr, [&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });

  const std::vector<UrlCase> cases = {
      {"https://example.com/path?q=1&r=2#frag", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"mailto:?subject=Hi&body=Line%0D%0Anext", true},
      {"MAILTO:friend@example.com", true},
      {"mailto:", false},
      {"mailto:?body=a b", false},
      {"http://example.com", false},
      {"market://details?id=com.brevanta.game", false},
      {"https://example.com/$(reboot);`id`|x", true},  // harmless: it never meets a shell
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"; rm -rf ~", false},
      {"ftp://example.com", false},
      {"http:", false},
      {"http://", false},
      {"https:///etc/passwd", false},
      {"market:details?id=x", false},
      {"httpx://example.com", false},
      {" https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--new-window", false},
      {"--help https://example.com", false},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    // Both records are emptied for each link, so a launch or log line from an earlier case cannot
    // satisfy a later one.
    launched.clear();
    logged.str("");
    EXPECT_EQ(app->OpenURL(c.url), c.opened);
    if (c.opened) {
      ASSERT_EQ(launched.size(), 1u);
      // The link is passed unchanged as a single argument, so characters such as "$(" or ";" stay
      // plain text.
      EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.url}));
      EXPECT_TRUE(logged.str().empty()) << logged.str();
    } else {
      EXPECT_TRUE(launched.empty());
      EXPECT_NE(logged.str().find("refused to open link"), std::string::npos) << logged.str();
    }
  }

  // An accepted link must still report failure when the launcher does, so the caller can tell that
  // nothing opened.
  auto failing = App::Create(log, nullptr, [](const std::vector<std::string>&) { return false; });
  EXPECT_FALSE(failing->OpenURL("https://example.com"));
}

TEST(AppTest, QuitIsARequestTheMainLoopReads) {
  auto app = App::Create();
  EXPECT_FALSE(app->QuitRequested());
  // Only raises a flag. The process keeps running, which is why the test can read it afterwards.
  app->Quit();
  EXPECT_TRUE(app->QuitRequested());
}

TEST(LoggerTest, DeviceLoggersAreSeparateAndOutsideSpdlogsRegistry) {
  std::ostringstream first;
  std::ostringstream second;
  auto one = Logger::CreateWithSink("device-1", std::make_shared<spdlog::sinks::ostream_sink_st>(first));
  auto two = Logger::CreateWithSink("device-2", std::make_shared<spdlog::sinks::ostream_sink_st>(second));
  // Set on one logger to show that the other still writes at info level.
  two->set_level(LogLevel::warn);

  one->info("{} coins", 25);
  two->info("not shown");
  two->warn("shown {}", "once");

  EXPECT_NE(first.str().find("[device-1] [info] 25 coins"), std::string::npos) << first.str();
  EXPECT_EQ(second.str().find("not shown"), std::string::npos) << second.str();
  EXPECT_NE(second.str().find("[device-2] [warning] shown once"), std::string::npos) << second.str();
  // spdlog::get returns null for a name that is not registered, so both loggers live only through
  // the pointers held here.
  EXPECT_EQ(spdlog::get("device-1"), nullptr);
  EXPECT_EQ(spdlog::get("device-2"), nullptr);
}

}  // namespace
}  // namespace engine
