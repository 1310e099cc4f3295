// brevanta-cloud seed: the generated players as the leaderboards list them through the function routes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "cloud_test_client.h"
#include "support/program.h"

namespace cloud::test {
namespace {

using namespace std::chrono;

// Thursday 17 December 2026, 15:00 UTC: ISO week 51 (14 to 20 December) lies inside the month, so the
// month holds the week's gains and those of the weeks before it.
const std::int64_t kAt = seconds(sys_days{year{2026} / December / 17} + hours{15} - sys_days{}).count();

// A status of -1 stands for a run that has not reported an exit status yet, so a default SeedRun
// can't pass for a success.
struct SeedRun {
  int status = -1;
  std::string output;
};

SeedRun RunSeed(const std::filesystem::path& data, std::vector<std::string> extra) {
  // The seed run gets the same instant, kAt, that the in-process service later starts its clock
  // on. With different instants the seeded gains could fall outside the week and month that the
  // listings cover.
  std::vector<std::string> args = {support::CloudProgramPath(), "seed", "--data", data.string(), "--at",
                                   std::to_string(kAt)};
  args.insert(args.end(), extra.begin(), extra.end());
  const support::Finished finished = support::Run(std::move(args));
  // Both captured texts are joined, so a test finds a message whichever of the two holds it.
  return SeedRun{finished.status, finished.output + finished.log};
}

struct Row {
  std::string userId;
  std::string name;
  int score = 0;
  int rank = 0;
};

// Asks for one period's board through CloudClient::List and flattens it into rows, kept in the
// order the service sent them. The ranking checks rely on that order.
std::vector<Row> Listing(const CloudClient& client, const Player& requester, const std::string& period) {
  std::vector<Row> rows;
  const nlohmann::json listing = client.List(requester, period, requester.userId);
  for (const auto& entry : listing["scores"]) {
    // An entry's "data" is JSON text inside the JSON reply, so it takes a second parse. The name
    // exists only in that inner record, while score and rank are taken from the entry itself.
    const nlohmann::ordered_json record = nlohmann::ordered_json::parse(entry["data"].get<std::string>());
    rows.push_back(Row{entry["userId"], record["name"], entry["score"], entry["rank"]});
  }
  return rows;
}

std::vector<std::string> Names(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.push_back(row.name);
  return names;
}

TEST(CloudSeed, SeededPlayersRankDifferentlyByWeekMonthAndAllTime) {
  TempDir dir("brevanta-cloud-seed");
  const std::filesystem::path data = dir.path() / "data";
  // List asks for the range 0 to 100, so 80 players fit in one listing and the size checks see the
  // whole board.
  const SeedRun seeded = RunSeed(data, {"--players", "80", "--seed", "3"});
  ASSERT_EQ(seeded.status, 0) << seeded.output;
  EXPECT_NE(seeded.output.find("seeded 80 players"), std::string::npos) << seeded.output;

  // RunSeed has already waited for the program's exit status, so the service opens a folder that
  // the seeding has finished with.
  CloudInProcess service(data, kAt);
  CloudClient client(service.port());
  // The viewer never saves a score and so adds no row: the all-time board is expected to hold
  // exactly the 80 seeded players.
  const Player viewer = client.NewPlayer("Viewer");
  const std::vector<Row> allTime = Listing(client, viewer, "alltime");
  const std::vector<Row> monthly = Listing(client, viewer, "monthly");
  const std::vector<Row> weekly = Listing(client, viewer, "weekly");

  ASSERT_EQ(allTime.size(), 80u);
  // Every row carries the game's record, in the game's member order, for the row's own player.
  const nlohmann::json top = client.List(viewer, "alltime", "")["scores"][0];
  // An ordered_json keeps the members as they were sent. A plain nlohmann::json would sort them by
  // name and hide a wrong order.
  const nlohmann::ordered_json record = nlohmann::ordered_json::parse(top["data"].get<std::string>());
  std::vector<std::string> members;
  for (const auto& [name, value] : record.items()) members.push_back(name);
  EXPECT_EQ(members, (std::vector<std::string>{"name", "id", "points", "avatar", "coins", "level", "rank",
                                               "gems", "timestamp", "striker", "strikers", "freeze"}));
  EXPECT_EQ(record["id"], top["userId"]);
  EXPECT_EQ(record["points"], top["score"]);

  std::map<std::string, int> allTimeScore, monthlyScore;
  for (const Row& row : allTime) allTimeScore[row.userId] = row.score;
  for (const Row& row : monthly) monthlyScore[row.userId] = row.score;
  ASSERT_FALSE(weekly.empty());
  // A strictly longer month also keeps the prefix taken from monthNames further down within its
  // bounds.
  ASSERT_GT(monthly.size(), weekly.size()) << "some players gained only in earlier weeks of the month";
  for (const Row& row : weekly) {
    ASSERT_TRUE(monthlyScore.count(row.userId)) << row.name;
    // Equality is allowed here, because a player may have made all of the month's gains in this
    // week.
    EXPECT_LE(row.score, monthlyScore[row.userId]) << row.name;
  }
  // The comparison is strict: each listed player must have points from before the month. A player
  // absent from the all-time board would read as 0 from the map and fail too.
  for (const Row& row : monthly) EXPECT_LT(row.score, allTimeScore[row.userId]) << row.name;
  for (const auto* board : {&allTime, &monthly, &weekly}) {
    for (std::size_t i = 0; i < board->size(); ++i) {
      // Ranks count from 1 and are not shared: two equal scores at indexes 3 and 4 must carry
      // ranks 4 and 5.
      EXPECT_EQ((*board)[i].rank, static_cast<int>(i) + 1);
      if (i > 0) {
        EXPECT_GE((*board)[i - 1].score, (*board)[i].score);
      }
    }
  }
  // The week's order is not the month's top, and the month's is not the all-time top.
  const std::vector<std::string> weekNames = Names(weekly), monthNames = Names(monthly),
                                 allNames = Names(allTime);
  // Only as many month names as there are week names are compared. Against the whole longer list
  // the inequality would hold by length alone and prove nothing about the order.
  EXPECT_NE(weekNames, std::vector<std::string>(monthNames.begin(),
                                                monthNames.begin() + static_cast<long>(weekNames.size())));
  EXPECT_NE(monthNames, std::vector<std::string>(allNames.begin(),
                                                 allNames.begin() + static_cast<long>(monthNames.size())));

  // Seeded players are stand-in accounts, so a row without a built-in avatar has a picture to show.
  int pictures = 0;
  for (const Row& row : allTime) {
    const Reply picture = client.Get("/social/graph/" + row.userId +
                                     "/picture?type=square&width=100&height=100&redirect=false");
    EXPECT_EQ(picture.status, 200) << row.userId;
    pictures += picture.status == 200;
  }
  EXPECT_EQ(pictures, 80);
}

TEST(CloudSeed, TheSameSeedIsRefusedAndAnotherAddsPlayers) {
  TempDir dir("brevanta-cloud-seed-twice");
  const std::filesystem::path data = dir.path() / "data";
  ASSERT_EQ(RunSeed(data, {"--players", "12", "--seed", "9"}).status, 0);
  // The same folder and the same seed as the run before, so this run meets the players already
  // stored.
  const SeedRun again = RunSeed(data, {"--players", "12", "--seed", "9"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.output.find("already in this database"), std::string::npos) << again.output;
  const SeedRun other = RunSeed(data, {"--players", "5", "--seed", "10"});
  EXPECT_EQ(other.status, 0) << other.output;

  CloudInProcess service(data, kAt);
  CloudClient client(service.port());
  // 12 players from seed 9 and 5 from seed 10 make 17. A refused run that had still written some
  // of its players would push the count higher.
  EXPECT_EQ(Listing(client, client.NewPlayer("Viewer"), "alltime").size(), 17u);
}

}  // namespace
}  // namespace cloud::test
