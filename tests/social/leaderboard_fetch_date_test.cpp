// The listings' stored fetch dates and the reading of a listing's answer.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <sstream>

#include "core/profile_keys.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "social/zq_leaderboards.h"

namespace social::ZQModel {
namespace {

using Period = ZQLeaderboards::Timestamp;

TEST(LeaderboardFetchDate, IsTheUniversalTickCountWithTheLocalMarkAndReadsBack) {
  // Both ends of the range are tried. For 0 the text is "-9223372036854775808"; for
  // 638700000000000000 it is "-8584672036854775808".
  const int64_t moments[] = {0, 1, 638'700'000'000'000'000, engine::kMaxTicks};
  for (const int64_t ticks : moments) {
    const std::string text = ZQLeaderboards::FetchDateText(ticks);
    // The top bit set: the number read as signed 64 bits is the ticks minus 2^63.
    EXPECT_EQ(text, std::to_string(ticks + std::numeric_limits<int64_t>::min())) << ticks;
    // The sign is what tells the two written forms apart: ticks stay below 2^63, so a marked date
    // comes out negative, while a plain tick count has no minus.
    EXPECT_EQ(text[0], '-');
    EXPECT_EQ(ZQLeaderboards::ParseFetchDate(text), ticks) << text;
  }
  // A date written without the local mark (universal or unspecified) reads as its ticks.
  EXPECT_EQ(ZQLeaderboards::ParseFetchDate("638700000000000000"), 638'700'000'000'000'000);
  // The whole text must be one number that fits. "12x" must not read as 12, the leading space is
  // refused, and twenty nines exceed 64 bits.
  for (const char* unreadable : {"", "abc", "12x", " -1", "99999999999999999999", "--5"}) {
    EXPECT_EQ(ZQLeaderboards::ParseFetchDate(unreadable), std::nullopt) << unreadable;
  }
  // The suffix is the period's enum number. The key is spelled out because a changed spelling
  // would orphan the dates already stored.
  EXPECT_EQ(ZQLeaderboards::FetchDateKey(Period::Weekly), "leaderboardfetchdate-2");
}

TEST(LeaderboardFetchDate, AMissingOrUnreadableDateCountsAsADayAgo) {
  // Local time is universal time here, so "now" on the local clock is the universal now.
  setenv("TZ", "UTC", 1);
  // The new TZ is only an environment entry until tzset makes the C library take it up. It holds
  // for the whole process, so later tests run under it too.
  tzset();
  const int64_t now = *engine::TicksFromCivil({2026, 12, 17, 12, 0, 0, 0});
  // Declared before the device, so it is destroyed after it: the sink keeps a reference to this
  // stream.
  std::ostringstream log;
  engine::DeviceOptions options;
  options.logger = engine::Logger::CreateWithSink(
      "fetch-date", std::make_shared<spdlog::sinks::ostream_sink_mt>(log), engine::LogLevel::info);
  // The manual clock stands still at `now`, which lets the checks below compare exact ticks.
  options.app = engine::App::Create(options.logger, std::make_shared<engine::ManualLocalClock>(now));
  engine::Device device(std::move(options));
  ZQLeaderboards boards(device);

  // Nothing is stored yet. The fallback of one day makes a list look stale, and a merely absent
  // date logs no warning.
  EXPECT_EQ(boards.LastFetchDate(Period::AllTime), now - engine::kTicksPerDay);
  EXPECT_EQ(log.str().find("Failed to convert"), std::string::npos);

  device.prefs().SetString("leaderboardfetchdate-1", "yesterday");
  EXPECT_EQ(boards.LastFetchDate(Period::Monthly), now - engine::kTicksPerDay);
  EXPECT_NE(log.str().find("Failed to convert string to Int64"), std::string::npos);

  // A number stored where the text belongs is no date either.
  log.str("");
  // With the log emptied first, the warning found below must come from this read and not from the
  // monthly one.
  device.prefs().SetInt("leaderboardfetchdate-2", 5);
  EXPECT_EQ(boards.LastFetchDate(Period::Weekly), now - engine::kTicksPerDay);
  EXPECT_NE(log.str().find("Failed to convert string to Int64"), std::string::npos);

  // The text replaces the number stored under the same key. An offset of 42 ticks would be lost if
  // the date were rounded to seconds.
  boards.SetLastFetchDate(now - 42, Period::Weekly);
  EXPECT_EQ(boards.LastFetchDate(Period::Weekly), now - 42);
  EXPECT_EQ(device.prefs().GetString("leaderboardfetchdate-2"), ZQLeaderboards::FetchDateText(now - 42));
}

TEST(LeaderboardListingResponse, KeepsTheRowsItCanReadInTheBackendsOrder) {
  // Of five entries two survive: "8" has its rank as text, "9" has a number for data, and 17 is no
  // object. The last lacks a userId and is still kept.
  const auto response = ZQLeaderboards::ZQLListingResponse::Parse(
      R"({"scores":[{"userId":"7","rank":1,"score":90,"data":"{}"},)"
      R"({"userId":"8","rank":"2","score":80,"data":"{}"},)"
      R"({"userId":"9","rank":3,"score":70,"data":5},)"
      R"(17,)"
      R"({"rank":4,"score":60,"data":"{\"name\":\"Bo\"}"}],"rank":12})");
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->rank, 12);
  ASSERT_EQ(response->scores.size(), 2u);
  EXPECT_EQ(response->scores[0].userId, "7");
  EXPECT_EQ(response->scores[0].score, 90);
  // A kept row carries the backend's rank, 4 here, not its position among the surviving rows.
  EXPECT_EQ(response->scores[1].rank, 4);
  EXPECT_EQ(response->scores[1].data, R"({"name":"Bo"})");

  // Unlike a bad row, which costs only itself, a missing or mistyped scores list or a mistyped
  // top-level rank rejects the whole answer.
  for (const char* notAListing : {"", "[]", R"({"rank":1})", R"({"scores":{}})",
                                  R"({"scores":[],"rank":"1"})", R"({"error":"too many requests"})"}) {
    EXPECT_FALSE(ZQLeaderboards::ZQLListingResponse::Parse(notAListing).has_value()) << notAListing;
  }
  // An empty list is a valid answer, and an absent rank reads as 0.
  EXPECT_EQ(ZQLeaderboards::ZQLListingResponse::Parse(R"({"scores":[]})")->rank, 0);
}

}  // namespace
}  // namespace social::ZQModel
