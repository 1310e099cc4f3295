// The boards across period boundaries, ties and the requester's own rank, on a service whose clock the
// test sets.
#include <gtest/gtest.h>

#include <chrono>

#include "cloud/periods.h"
#include "cloud_test_client.h"

namespace cloud::test {
namespace {

using namespace std::chrono;
using Rows = std::vector<std::string>;

std::int64_t Utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return (sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss})
      .time_since_epoch()
      .count();
}

TEST(CloudPeriods, MonthsAndIsoWeeksInUtc) {
  struct Case {
    std::int64_t at;
    const char* month;
    const char* week;
  };
  const Case cases[] = {
      {Utc(2027, 1, 31, 23, 59, 59), "M2027-01", "W2027-04"},
      {Utc(2027, 2, 1), "M2027-02", "W2027-05"},
      {Utc(2026, 12, 28), "M2026-12", "W2026-53"},  // 2026 has 53 ISO weeks
      {Utc(2027, 1, 3, 23, 59, 59), "M2027-01", "W2026-53"},
      {Utc(2027, 1, 4), "M2027-01", "W2027-01"},
      {Utc(2024, 12, 30), "M2024-12", "W2025-01"},  // the last days of December in next year's week 1
      {Utc(2021, 1, 3), "M2021-01", "W2020-53"},
      {Utc(2024, 2, 29, 12), "M2024-02", "W2024-09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonthKey(c.at), c.month) << c.at;
    EXPECT_EQ(WeekKey(c.at), c.week) << c.at;
  }
}

class CloudRankings : public ::testing::TestWithParam<Store> {
 protected:
  CloudRankings()
      : dir_("brevanta-cloud-rankings"),
        database_(DatabaseFor(GetParam())),
        service_(dir_.path() / "data", Utc(2027, 1, 31, 23, 59, 59), {}, database_),
        client_(service_.port()) {}
  TempDir dir_;
  std::string database_;
  CloudInProcess service_;
  CloudClient client_;
};

TEST_P(CloudRankings, TheMonthAndWeekEndAtTheirLastSecond) {
  const Player ada = client_.NewPlayer("Ada");
  const Player bo = client_.NewPlayer("Bo");
  ASSERT_EQ(client_.Save(ada, 300, 30).status, 200);  // Sunday 31 January, 23:59:59
  EXPECT_EQ(client_.Rows(ada, "monthly"), Rows{"Ada:30:1"});
  EXPECT_EQ(client_.Rows(ada, "weekly"), Rows{"Ada:30:1"});

  service_.clock().Set(Utc(2027, 2, 1));  // Monday 1 February: a new month and a new week
  EXPECT_EQ(client_.Rows(ada, "monthly"), Rows{});
  EXPECT_EQ(client_.Rows(ada, "weekly"), Rows{});
  EXPECT_EQ(client_.List(ada, "monthly", ada.userId)["rank"], 0);
  ASSERT_EQ(client_.Save(bo, 10, 10).status, 200);
  EXPECT_EQ(client_.Rows(ada, "monthly"), Rows{"Bo:10:1"});
  EXPECT_EQ(client_.Rows(ada, "alltime"), (Rows{"Ada:300:1", "Bo:10:2"}));

  // January's board still holds what January counted.
  service_.clock().Set(Utc(2027, 1, 31, 12));
  EXPECT_EQ(client_.Rows(ada, "monthly"), Rows{"Ada:30:1"});
}

TEST_P(CloudRankings, IsoWeek53SpansTheTurnOfTheYear) {
  const Player ada = client_.NewPlayer("Ada");
  const Player bo = client_.NewPlayer("Bo");
  service_.clock().Set(Utc(2026, 12, 31, 23, 59, 59));  // Thursday of week 53
  ASSERT_EQ(client_.Save(ada, 20, 20).status, 200);
  service_.clock().Set(Utc(2027, 1, 1));  // Friday, same week, new year and month
  ASSERT_EQ(client_.Save(bo, 25, 25).status, 200);
  EXPECT_EQ(client_.Rows(ada, "weekly"), (Rows{"Bo:25:1", "Ada:20:2"}));
  EXPECT_EQ(client_.Rows(ada, "monthly"), Rows{"Bo:25:1"});
  service_.clock().Set(Utc(2027, 1, 4));  // Monday of week 1
  EXPECT_EQ(client_.Rows(ada, "weekly"), Rows{});
  EXPECT_EQ(client_.Rows(ada, "monthly"), Rows{"Bo:25:1"});
}

TEST_P(CloudRankings, PeriodsSumAcceptedDeltasOnly) {
  const Player ada = client_.NewPlayer("Ada");
  const Player bo = client_.NewPlayer("Bo");
  ASSERT_EQ(client_.Save(ada, 100, 50).status, 200);
  ASSERT_EQ(client_.Save(ada, 150, 50).status, 200);
  ASSERT_EQ(client_.Save(ada, 150, -1).status, 200);  // a coin change: no XP gained
  ASSERT_EQ(client_.Save(bo, 900, 60).status, 200);
  EXPECT_EQ(client_.Save(bo, 99999, 99999).status, 400);  // forged: refused, adds nothing
  EXPECT_EQ(client_.Rows(ada, "weekly"), (Rows{"Ada:100:1", "Bo:60:2"}));
  EXPECT_EQ(client_.Rows(ada, "alltime"), (Rows{"Bo:900:1", "Ada:150:2"}));
}

TEST_P(CloudRankings, TiesKeepTheOrderInWhichTheScoreWasReached) {
  const Player ada = client_.NewPlayer("Ada");
  const Player bo = client_.NewPlayer("Bo");
  const Player cy = client_.NewPlayer("Cy");
  ASSERT_EQ(client_.Save(bo, 100, 40).status, 200);
  ASSERT_EQ(client_.Save(cy, 100, 40).status, 200);
  ASSERT_EQ(client_.Save(ada, 100, 40).status, 200);
  const Rows order{"Bo:100:1", "Cy:100:2", "Ada:100:3"};
  EXPECT_EQ(client_.Rows(ada, "alltime"), order);
  // Saving again without a new score (a coin change) keeps the place; so does asking again.
  ASSERT_EQ(client_.Save(bo, 100, -1).status, 200);
  EXPECT_EQ(client_.Rows(ada, "alltime"), order);
  EXPECT_EQ(client_.Rows(cy, "alltime"), order);
  // Reaching the score anew puts the player behind those who held it.
  ASSERT_EQ(client_.Save(bo, 101, 1).status, 200);
  ASSERT_EQ(client_.Save(bo, 100, -1).status, 200);
  EXPECT_EQ(client_.Rows(ada, "alltime"), (Rows{"Cy:100:1", "Ada:100:2", "Bo:100:3"}));
  EXPECT_EQ(client_.Rows(ada, "weekly"), (Rows{"Bo:41:1", "Cy:40:2", "Ada:40:3"}));
}

TEST_P(CloudRankings, TheRequesterSeesTheirOwnRankWithAndWithoutARecord) {
  const Player ada = client_.NewPlayer("Ada");
  const Player bo = client_.NewPlayer("Bo");
  const Player newcomer = client_.NewPlayer("Newcomer");
  ASSERT_EQ(client_.Save(ada, 500, 50).status, 200);
  ASSERT_EQ(client_.Save(bo, 200, 20).status, 200);
  EXPECT_EQ(client_.List(bo, "alltime", bo.userId)["rank"], 2);
  EXPECT_EQ(client_.List(bo, "weekly", bo.userId)["rank"], 2);
  EXPECT_EQ(client_.List(newcomer, "alltime", newcomer.userId)["rank"], 0);
  EXPECT_EQ(client_.List(newcomer, "alltime", "")["rank"], 0);
  // The details of a user without a record are empty; with one, they are the record saved.
  EXPECT_EQ(client_.Details(newcomer, newcomer.userId).Json(), (nlohmann::json{{"details", ""}}));
  const nlohmann::json details = client_.Details(ada, ada.userId).Json();
  EXPECT_EQ(nlohmann::json::parse(details["details"].get<std::string>()),
            nlohmann::json(CloudClient::Record(ada, 500)));
}

TEST_P(CloudRankings, AListingHoldsAtMostMaxRowsBestFirst) {
  std::vector<Player> players;
  for (int i = 0; i < 7; ++i) {
    players.push_back(client_.NewPlayer("P" + std::to_string(i)));
    ASSERT_EQ(client_.Save(players.back(), 10 * (i + 1), i + 1).status, 200);
  }
  const Reply reply =
      client_.Invoke(players[0].token, "ZQLFetchAllTimeScores-dev",
                     {{"key", "brevanta"}, {"min", 0}, {"max", 3}, {"userId", players[0].userId}});
  ASSERT_EQ(reply.status, 200);
  const nlohmann::json listing = reply.Json();
  ASSERT_EQ(listing["scores"].size(), 3u);
  EXPECT_EQ(listing["scores"][0]["score"], 70);
  EXPECT_EQ(listing["scores"][2]["rank"], 3);
  EXPECT_EQ(listing["scores"][0]["userId"], players[6].userId);
  EXPECT_EQ(listing["rank"], 7);
  // A later page starts at `min`; a request for more than the largest page gets the largest page.
  const nlohmann::json page = client_
                                  .Invoke(players[0].token, "ZQLFetchAllTimeScores-dev",
                                          {{"key", "brevanta"}, {"min", 2}, {"max", 4}, {"userId", ""}})
                                  .Json();
  ASSERT_EQ(page["scores"].size(), 2u);
  EXPECT_EQ(page["scores"][0]["rank"], 3);
  EXPECT_EQ(page["scores"][1]["score"], 40);
  const nlohmann::json all = client_
                                 .Invoke(players[0].token, "ZQLFetchAllTimeScores-dev",
                                         {{"key", "brevanta"}, {"min", 0}, {"max", 100000}, {"userId", ""}})
                                 .Json();
  EXPECT_EQ(all["scores"].size(), 7u);
  // min = max asks for no rows, at the top and further down, on every board; the rank is still told.
  for (const std::string period : {"alltime", "monthly", "weekly"}) {
    for (const int at : {0, 3}) {
      const nlohmann::json none =
          client_
              .Invoke(players[0].token, FunctionOf(period),
                      {{"key", "brevanta"}, {"min", at}, {"max", at}, {"userId", players[0].userId}})
              .Json();
      EXPECT_EQ(none["scores"].size(), 0u) << period << " at " << at;
      EXPECT_EQ(none["rank"], 7) << period;
    }
  }
}

TEST_P(CloudRankings, TwoInstancesOnOneDatabaseServeTheSameBoards) {
  // A second service on the same folder: it shares the key and the database and nothing else.
  CloudInProcess second(dir_.path() / "data", Utc(2027, 1, 31, 12), {}, database_);
  CloudClient other(second.port());
  const Player ada = client_.NewPlayer("Ada");
  const Player bo = other.NewPlayer("Bo");
  ASSERT_EQ(client_.Save(ada, 40, 40).status, 200);
  EXPECT_EQ(other.Rows(bo, "weekly"), Rows{"Ada:40:1"});  // written by one, listed by the other
  ASSERT_EQ(other.Save(bo, 90, 45).status, 200);
  EXPECT_EQ(client_.Rows(ada, "weekly"), (Rows{"Bo:45:1", "Ada:40:2"}));
  EXPECT_EQ(client_.Rows(ada, "alltime"), (Rows{"Bo:90:1", "Ada:40:2"}));
  // Ada's token, issued by the first, is good at the second.
  EXPECT_EQ(other.Details(ada, ada.userId).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudRankings, BREVANTA_EACH_STORE, StoreName);

}  // namespace
}  // namespace cloud::test
