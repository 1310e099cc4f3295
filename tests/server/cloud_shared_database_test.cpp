// Several brevanta-cloud processes on one PostgreSQL database serve as one: a token any of them signed
// is good at all, a save through one is listed by the others, saves of one player through both at once
// add up to one record and one history, and a push message sent through one wakes the copies waiting
// at another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "cloud_test_client.h"

namespace cloud::test {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kUnlimited = {
    "--requests-per-second", "100000",     "--request-burst",  "100000",
    "--max-xp-per-minute",   "1000000000", "--max-xp-per-day", "1000000000"};

class SharedDatabase : public ::testing::Test {
 protected:
  SharedDatabase()
      : dir_("brevanta-cloud-shared"),
        database_(DatabaseFor(Store::Postgres)),
        first_(dir_.path() / "first", DatabaseArgs(database_, Extra())),
        second_(dir_.path() / "second", DatabaseArgs(database_, Extra())),
        a_(first_.port()),
        b_(second_.port()) {}
  static std::vector<std::string> Extra() {
    std::vector<std::string> args = kUnlimited;
    args.insert(args.end(), {"--push-wait-s", "10"});
    return args;
  }
  TempDir dir_;
  std::string database_;
  CloudProcess first_;
  CloudProcess second_;
  CloudClient a_;
  CloudClient b_;
};

TEST_F(SharedDatabase, SavesOfOnePlayerThroughTwoProcessesAtOnceKeepOneRecordAndItsSums) {
  ASSERT_TRUE(first_.started()) << first_.startLog();
  ASSERT_TRUE(second_.started()) << second_.startLog();
  const Player ada = a_.NewPlayer("Ada");
  const Player bo = b_.NewPlayer("Bo");
  constexpr int kThreads = 8;
  constexpr int kSaves = 25;
  std::atomic<int> acknowledged{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    savers.emplace_back([&, t] {
      const CloudClient& through = t % 2 ? b_ : a_;
      for (int i = 1; i <= kSaves; ++i) {
        // Each save gains 2 XP; its total is whatever this thread last had, so the totals race.
        (through.Save(ada, t * 1000 + i, 2).status == 200 ? acknowledged : refused)++;
      }
    });
  }
  for (std::thread& t : savers) t.join();
  EXPECT_EQ(refused.load(), 0);
  ASSERT_EQ(acknowledged.load(), kThreads * kSaves);

  // One record, the one the last save wrote, and the same everywhere; every gain counted once.
  const nlohmann::json details = a_.Details(ada, ada.userId).Json();
  const int points = nlohmann::json::parse(details["details"].get<std::string>())["points"].get<int>();
  EXPECT_EQ(b_.Details(ada, ada.userId).Json(), details);
  for (const CloudClient* client : {&a_, &b_}) {
    EXPECT_EQ(client->Rows(bo, "alltime"), std::vector<std::string>{"Ada:" + std::to_string(points) + ":1"});
    EXPECT_EQ(client->Rows(bo, "weekly"),
              std::vector<std::string>{"Ada:" + std::to_string(2 * kThreads * kSaves) + ":1"});
    EXPECT_EQ(client->Rows(bo, "monthly"),
              std::vector<std::string>{"Ada:" + std::to_string(2 * kThreads * kSaves) + ":1"});
  }
}

TEST_F(SharedDatabase, TokensListingsAndPushMessagesAreTheSameAtEveryProcess) {
  ASSERT_TRUE(first_.started()) << first_.startLog();
  ASSERT_TRUE(second_.started()) << second_.startLog();
  // An identity and a login made at one process, linked and used at the other.
  const nlohmann::json identity = a_.Post("/identity", "{}").Json();
  const nlohmann::json login = a_.Post("/social/login", R"({"name":"Cy","password":"pw"})").Json();
  ASSERT_TRUE(identity.contains("token") && login.contains("access_token"));
  const Reply linked = b_.Post(
      "/identity/link", nlohmann::json{{"logins", {{"graph.facebook.com", login["access_token"]}}}}.dump(),
      identity["token"].get<std::string>());
  ASSERT_EQ(linked.status, 200) << linked.body;
  Player cy{identity["identityId"], linked.Json()["token"], login["access_token"], login["user_id"], "Cy"};
  ASSERT_EQ(b_.Save(cy, 70, 20).status, 200);
  EXPECT_EQ(a_.Rows(cy, "weekly"), std::vector<std::string>{"Cy:20:1"});
  EXPECT_EQ(a_.Get("/social/graph/me?fields=first_name", cy.accessToken).status, 200);

  // A copy registered at the first waits at the second; a message sent through the first wakes it long
  // before its wait would end, and reaches a copy waiting at the first as well.
  const std::string key = StoredSecret({}, database_, "", "operator_key");
  const auto Register = [](const CloudClient& c) {
    return c.Post("/push/registrations", "").Json()["token"].get<std::string>();
  };
  const std::string atSecond = Register(a_);
  const std::string atFirst = Register(b_);
  const auto Wait = [](const CloudClient& c, const std::string& token) {
    return std::async(std::launch::async, [&c, token] {
      const auto start = std::chrono::steady_clock::now();
      const Reply reply = c.Get("/push/messages?after=0", token);
      return std::make_pair(reply, std::chrono::steady_clock::now() - start);
    });
  };
  auto second = Wait(b_, atSecond);
  auto first = Wait(a_, atFirst);
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(a_.Post("/push/messages", R"({"from":"ops","text":"Final tonight"})", key).status, 200);
  for (auto* waiting : {&second, &first}) {
    const auto [reply, took] = waiting->get();
    ASSERT_EQ(reply.status, 200) << reply.body;
    ASSERT_EQ(reply.Json()["messages"].size(), 1u) << reply.body;
    EXPECT_EQ(reply.Json()["messages"][0]["text"], "Final tonight");
    EXPECT_LT(took, 5s);
  }
}

}  // namespace
}  // namespace cloud::test
