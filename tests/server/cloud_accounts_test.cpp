// The stand-in's accounts against guessing, look-alike names and tokens that outlive their logout, and
// the scores a save may claim; the service runs in the test on a clock the test moves.
#include <gtest/gtest.h>

#include <thread>

#include "cloud_test_client.h"

namespace cloud::test {
namespace {

// Monday 7 December 2026, 10:00 UTC.
constexpr std::int64_t kStart = 1796637600;

std::string Login(const std::string& name, const std::string& password) {
  return nlohmann::json{{"name", name}, {"password", password}}.dump();
}

class CloudAccounts : public ::testing::TestWithParam<Store> {
 protected:
  CloudAccounts()
      : dir_("brevanta-cloud-accounts"),
        database_(DatabaseFor(GetParam())),
        service_(dir_.path() / "data", kStart, Limited(), database_),
        client_(service_.port()) {}
  static Settings Limited() {
    Settings settings;
    // Guesses from many addresses look like one caller here; the address limit is not what is tested.
    settings.limits.creations_per_second = 100000;
    settings.limits.creation_burst = 100000;
    settings.limits.requests_per_second = 100000;
    settings.limits.request_burst = 100000;
    settings.limits.login_free_failures = 3;
    settings.limits.login_max_delay_s = 60;
    // The test's clock moves days at a time.
    settings.identity_token_ttl = std::chrono::hours(24 * 30);
    return settings;
  }
  TempDir dir_;
  std::string database_;
  CloudInProcess service_;
  CloudClient client_;
};

TEST_P(CloudAccounts, GuessesAtOneAccountWaitLongerAfterEachFailureAndTheOwnerGetsInAfterTheWait) {
  ASSERT_EQ(client_.Post("/social/login", Login("Vera", "right")).status, 200);
  // Parallel guesses cannot all pass one check: past the free failures every one waits its turn.
  std::vector<std::thread> guessers;
  std::atomic<int> wrong{0};
  std::atomic<int> delayed{0};
  for (int i = 0; i < 24; ++i) {
    guessers.emplace_back([&, i] {
      const int status = client_.Post("/social/login", Login("Vera", "guess" + std::to_string(i))).status;
      (status == 401 ? wrong : delayed)++;
    });
  }
  for (std::thread& t : guessers) t.join();
  EXPECT_EQ(wrong.load(), 4);  // three free failures and the first that starts the wait
  EXPECT_EQ(delayed.load(), 20);
  // While the wait runs even the right password is not checked (a guesser learns nothing).
  const Reply waiting = client_.Post("/social/login", Login("Vera", "right"));
  EXPECT_EQ(waiting.status, 429);
  EXPECT_NE(waiting.body.find("try again in 1 s"), std::string::npos) << waiting.body;
  // Each further failure doubles the wait, up to its longest.
  std::int64_t now = kStart;
  for (const std::int64_t wait : {1, 2, 4, 8, 16, 32, 60, 60}) {
    now += wait;
    service_.clock().Set(now);
    ASSERT_EQ(client_.Post("/social/login", Login("vera", "wrong")).status, 401) << "after " << wait;
    const Reply next = client_.Post("/social/login", Login("Vera", "right"));
    const std::int64_t expected = std::min<std::int64_t>(wait * 2, 60);
    EXPECT_NE(next.body.find("try again in " + std::to_string(expected) + " s"), std::string::npos)
        << next.body;
  }
  // Another account is untouched, and the owner is in once the wait has passed, which ends it.
  EXPECT_EQ(client_.Post("/social/login", Login("Bo", "pw")).status, 200);
  service_.clock().Set(now + 60);
  EXPECT_EQ(client_.Post("/social/login", Login("Vera", "right")).status, 200);
  EXPECT_EQ(client_.Post("/social/login", Login("Vera", "wrong")).status, 401);
  EXPECT_EQ(client_.Post("/social/login", Login("Vera", "right")).status, 200);
}

TEST_P(CloudAccounts, ALogoutEndsItsAccessTokenEverywhere) {
  const nlohmann::json login = client_.Post("/social/login", Login("Ada", "pw")).Json();
  const std::string access = login["access_token"];
  const nlohmann::json other = client_.Post("/social/login", Login("Ada", "pw")).Json();
  ASSERT_EQ(client_.Get("/social/graph/me?fields=first_name", access).status, 200);
  EXPECT_EQ(client_.Post("/social/logout", "{}").status, 401);
  const Reply out = client_.Post("/social/logout", "{}", access);
  ASSERT_EQ(out.status, 200);
  EXPECT_EQ(out.Json(), nlohmann::json::object());
  // Refused as bearer, as the graph's parameter, and for a link of any identity.
  EXPECT_EQ(client_.Get("/social/graph/me?fields=first_name", access).status, 401);
  EXPECT_EQ(client_.Get("/social/graph/me?access_token=" + access).status, 401);
  const std::string identity = client_.Post("/identity", "{}").Json()["token"];
  EXPECT_EQ(client_
                .Post("/identity/link", nlohmann::json{{"logins", {{"graph.facebook.com", access}}}}.dump(),
                      identity)
                .status,
            401);
  EXPECT_EQ(client_.Post("/social/logout", "{}", access).status, 401);
  // The account's other login stays.
  EXPECT_EQ(client_.Get("/social/graph/me", other["access_token"]).status, 200);
}

TEST_P(CloudAccounts, ALogoutWithTheDevicesKeptLoginEndsThatLoginTooButNeverAnotherAccounts) {
  const auto keptLogin = [this](const std::string& access) {
    return client_.Post("/social/device-logins", "{}", access).Json()["device_login"].get<std::string>();
  };
  const auto resumes = [this](const std::string& kept) {
    return client_.Post("/social/device-logins/resume", nlohmann::json{{"device_login", kept}}.dump()).status;
  };
  const std::string ada = client_.Post("/social/login", Login("Ada", "pw")).Json()["access_token"];
  const std::string bo = client_.Post("/social/login", Login("Bo", "pw")).Json()["access_token"];
  const std::string adasKept = keptLogin(ada);
  const std::string bosKept = keptLogin(bo);
  ASSERT_EQ(resumes(adasKept), 200);

  EXPECT_EQ(client_.Post("/social/logout", R"({"device_login": 7})", ada).status, 400);
  EXPECT_EQ(client_.Post("/social/logout", R"({"device_login": "x", "more": 1})", ada).status, 400);
  // Bo's kept login named in Ada's logout stays Bo's.
  const std::string second = client_.Post("/social/login", Login("Ada", "pw")).Json()["access_token"];
  const Reply foreign =
      client_.Post("/social/logout", nlohmann::json{{"device_login", bosKept}}.dump(), second);
  ASSERT_EQ(foreign.status, 200);
  EXPECT_EQ(foreign.Json()["device_login_revoked"], false);
  EXPECT_EQ(resumes(bosKept), 200);

  const Reply out = client_.Post("/social/logout", nlohmann::json{{"device_login", adasKept}}.dump(), ada);
  ASSERT_EQ(out.status, 200);
  EXPECT_EQ(out.Json()["device_login_revoked"], true);
  EXPECT_EQ(resumes(adasKept), 401);
  EXPECT_EQ(client_.Get("/social/graph/me", ada).status, 401);
}

TEST_P(CloudAccounts, NamesAreVisibleTextAndOneAccountWhateverTheirCaseOrForm) {
  const std::string vera = client_.Post("/social/login", Login("Vera", "pw")).Json()["user_id"];
  for (const char* same : {"vera", "VERA", " Vera ", "Vera\t", "\u00a0vera"}) {
    const Reply reply = client_.Post("/social/login", Login(same, "pw"));
    EXPECT_EQ(reply.status, 200) << same;
    EXPECT_EQ(reply.Json()["user_id"], vera) << same;
    EXPECT_EQ(client_.Post("/social/login", Login(same, "other")).status, 401) << same;
  }
  // Composed and decomposed forms of one name are one account, kept composed.
  const nlohmann::json chloe = client_.Post("/social/login", Login("Chlo\u00e9", "pw")).Json();
  EXPECT_EQ(client_.Post("/social/login", Login("Chloe\u0301", "pw")).Json()["user_id"], chloe["user_id"]);
  EXPECT_EQ(client_.Post("/social/login", Login("CHLOE\u0301", "pw")).Json()["user_id"], chloe["user_id"]);
  EXPECT_EQ(client_.Get("/social/graph/me?fields=name", chloe["access_token"]).Json()["name"], "Chlo\u00e9");
  const std::vector<std::string> refused = {std::string("Ve\0ra", 5),
                                            "Ve\x01ra",
                                            "Vera\x7f",
                                            "Ve\u200bra",  // NUL, controls, zero-width space
                                            "\u202eVera",
                                            "Ve\u2066ra",
                                            "Ve\ufeffra",  // direction override, isolate, BOM
                                            "Ve\u2028ra",
                                            "   ",
                                            "\u200b"};
  for (const std::string& name : refused) {
    const Reply reply = client_.Post("/social/login", Login(name, "pw"));
    EXPECT_EQ(reply.status, 400) << nlohmann::json(name).dump();
  }
}

// The game's own saves: a first save that brings the play before the first login, gains of a match at a
// time, and a merge after an offline spell that carries the gains made meanwhile.
TEST_P(CloudAccounts, SavesMayRaiseTheTotalOnlyByWhatTheGameCanHavePaid) {
  const Player ada = client_.NewPlayer("Ada");
  ASSERT_EQ(client_.Save(ada, 4200, -1).status, 200);  // first login after weeks of play
  EXPECT_EQ(client_.Save(ada, 4250, 50).status, 200);
  EXPECT_EQ(client_.Save(ada, 4275, 25).status, 200);
  service_.clock().Set(kStart + 3 * 86400);
  EXPECT_EQ(client_.Save(ada, 6500, 50).status, 200);  // three days offline, then online again
  EXPECT_EQ(client_.Save(ada, 6400, -1).status, 200);  // an older device's total: no gain

  const auto unchanged = [&](std::int32_t points, std::int32_t weekly) {
    const nlohmann::json details = client_.Details(ada, ada.userId).Json();
    EXPECT_EQ(nlohmann::json::parse(details["details"].get<std::string>())["points"], points);
    EXPECT_EQ(client_.List(ada, "weekly", ada.userId)["scores"][0]["score"], weekly);
  };
  unchanged(6400, 125);
  // A forged total, and a flood of deltas: the minute's allowance is spent by the first ones.
  EXPECT_EQ(client_.Save(ada, 2147483647, -1).status, 400);
  EXPECT_EQ(client_.Save(ada, 6400 + 200000, 50).status, 400);
  int accepted = 0;
  for (int i = 0; i < 90; ++i) accepted += client_.Save(ada, 6400, 1000).status == 200 ? 1 : 0;
  EXPECT_LE(accepted, 1);
  unchanged(6400, 125 + 1000 * accepted);
  // A day's worth in steady minutes passes; more in the same day does not.
  std::int64_t now = kStart + 3 * 86400;
  std::int32_t total = 6400;
  int refusedAt = -1;
  for (int minute = 1; minute <= 200 && refusedAt < 0; ++minute) {
    now += 60;
    service_.clock().Set(now);
    total += 1000;
    if (client_.Save(ada, total, -1).status != 200) refusedAt = minute;
  }
  EXPECT_GT(refusedAt, 90);
  EXPECT_LT(refusedAt, 110);
  // A first save beyond a day of play is refused; the account may save once it is honest.
  const Player bo = client_.NewPlayer("Bo");
  EXPECT_EQ(client_.Save(bo, 2000000, -1).status, 400);
  EXPECT_EQ(client_.Details(bo, bo.userId).Json()["details"], "");
  EXPECT_EQ(client_.Save(bo, 1, -1).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudAccounts, BREVANTA_EACH_STORE, StoreName);

}  // namespace
}  // namespace cloud::test
