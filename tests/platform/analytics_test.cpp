// The analytics log: events appended as JSON lines beside a profile on disk, kept in memory only for a
// profile in memory, and a file that cannot be written reported without losing the event or crashing.
#include "platform/analytics.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A folder named after the running test, so tests do not share files. It can only be made inside a
// test, because gtest has no current test elsewhere. Declared first in a test, it is removed last,
// after the devices that write into it.
struct TempDir {
  fs::path path =
      fs::path(::testing::TempDir()) /
      ("analytics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  TempDir() {
    // Clears what an interrupted earlier run may have left, since appended lines would otherwise
    // add to the old ones.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Each line has to be a complete JSON document, because parse throws on a torn or blank one. A
// file that cannot be opened gives an empty list.
std::vector<nlohmann::json> ReadLines(const fs::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Opening the preferences from a file is what makes this a profile on disk, and so gives the log a
// file to sit beside.
Device OnProfile(const fs::path& file) {
  DeviceOptions options;
  options.prefs = Prefs::Open(file);
  return Device(std::move(options));
}

TEST(Analytics, EventsAreAppendedBesideTheProfileInOrderWithTheirValues) {
  TempDir dir;
  const fs::path profile = dir.path / "player.db";
  {
    Device device = OnProfile(profile);
    Analytics& analytics = Analytics::Ensure(device);
    EXPECT_EQ(&Analytics::Ensure(device), &analytics) << "one log per device";
    // The name comes from the profile's own: player.db gives player-analytics.jsonl in the same
    // folder.
    ASSERT_EQ(analytics.file(), dir.path / "player-analytics.jsonl");
    analytics.LogEvent("BuyStrikerClick", {{"striker_price", int64_t{300}}, {"striker_index", int64_t{4}}});
    analytics.LogEvent("Opened", {{"ratio", 0.5}, {"named", std::string("Ana \"A\"")}, {"first", true}});
  }
  // A later run appends to the same file.
  Device again = OnProfile(profile);
  // Logged without values, which must still be written as an empty object and not as null or a
  // missing field.
  Analytics::Ensure(again).LogEvent("PurchasedStriker");

  const auto lines = ReadLines(dir.path / "player-analytics.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "BuyStrikerClick");
  // JSON objects compare here without regard to key order, so the order is checked on the raw text
  // further down.
  EXPECT_EQ(lines[0]["values"], (nlohmann::json{{"striker_price", 300}, {"striker_index", 4}}));
  EXPECT_EQ(lines[1]["values"]["named"], "Ana \"A\"");
  EXPECT_EQ(lines[1]["values"]["ratio"], 0.5);
  EXPECT_EQ(lines[1]["values"]["first"], true);
  EXPECT_EQ(lines[2]["event"], "PurchasedStriker");
  EXPECT_TRUE(lines[2]["values"].is_object());
  // Compares only the length, 20 characters, because the time itself changes with each run.
  EXPECT_EQ(lines[2]["time"].get<std::string>().size(), std::string("2026-12-24T12:00:00Z").size());

  // The file keeps the order the values were given in.
  std::ifstream in(dir.path / "player-analytics.jsonl");
  std::string first;
  std::getline(in, first);
  // Sorted keys would put striker_index first, so this fails if the writer loses the given order.
  EXPECT_LT(first.find("striker_price"), first.find("striker_index")) << first;
}

TEST(Analytics, AProfileInMemoryKeepsItsEventsInMemoryOnly) {
  Device device;
  Analytics& analytics = Analytics::Ensure(device);
  EXPECT_FALSE(analytics.file().has_value());
  analytics.LogEvent("PurchasedStriker", {{"striker_index", int64_t{2}}});
  ASSERT_EQ(analytics.events().size(), 1u);
  EXPECT_EQ(analytics.events()[0],
            (AnalyticsEvent{"PurchasedStriker", {{"striker_index", AnalyticsValue{int64_t{2}}}}}));
}

TEST(Analytics, AFileThatCannotBeWrittenIsReportedOnceAndTheEventsAreKept) {
  TempDir dir;
  std::ostringstream log;
  auto logger =
      Logger::CreateWithSink("analytics-test", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  // A folder where the file should be: every append fails.
  const fs::path blocked = dir.path / "blocked.jsonl";
  // Opening a folder for appending fails whatever the user's rights are.
  fs::create_directories(blocked);
  Analytics analytics(blocked, logger);
  for (int i = 0; i < 3; ++i) analytics.LogEvent("Tap", {{"n", int64_t{i}}});
  EXPECT_EQ(analytics.events().size(), 3u);
  const std::string text = log.str();
  const auto first = text.find("cannot append");
  ASSERT_NE(first, std::string::npos) << text;
  // Three events failed, yet a search from just past the first report must find no second one.
  EXPECT_EQ(text.find("cannot append", first + 1), std::string::npos) << "reported once, not per event";

  // Once the file can be written again, the next event lands and the recovery is reported.
  fs::remove(blocked);
  analytics.LogEvent("Tap", {{"n", int64_t{3}}});
  EXPECT_NE(log.str().find("works again"), std::string::npos);
  const auto lines = ReadLines(blocked);
  // Only the fourth event is in the file: the three that failed stay in memory and are not written
  // afterwards.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["values"]["n"], 3);
}

TEST(Analytics, MemoryKeepsOnlyTheLatestEvents) {
  Analytics analytics(std::nullopt, Logger::Create("analytics-test"));
  // Events are numbered from 0 and five more are logged than are kept, so 0 to 4 drop out and the
  // oldest one left is number 5.
  for (std::size_t i = 0; i < Analytics::kKeptEvents + 5; ++i)
    analytics.LogEvent("Tap", {{"n", static_cast<int64_t>(i)}});
  ASSERT_EQ(analytics.events().size(), Analytics::kKeptEvents);
  EXPECT_EQ(analytics.events().front().values[0].value, AnalyticsValue{int64_t{5}});
}

}  // namespace
}  // namespace engine
