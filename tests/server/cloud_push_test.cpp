// Push messaging against brevanta-cloud on loopback: registration, the wait for messages, the operator's
// command and route, what the store keeps, and the bound on waiting copies.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "cloud_test_client.h"

namespace {

using cloud::test::CloudClient;
using cloud::test::CloudInProcess;
using cloud::test::CloudProcess;
using cloud::test::Reply;
using cloud::test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Register(const CloudClient& client) {
  const Reply reply = client.Post("/push/registrations", "");
  EXPECT_EQ(reply.status, 200) << reply.body;
  const nlohmann::json body = reply.Json();
  return body.is_object() && body.contains("token") ? body["token"].get<std::string>() : std::string();
}

Reply SendByRoute(const CloudClient& client, const std::string& key, const std::string& from,
                  const std::string& text) {
  return client.Post("/push/messages", nlohmann::json{{"from", from}, {"text", text}}.dump(), key);
}

// The "from:text" of each message of a poll's answer.
std::vector<std::string> Messages(const Reply& reply) {
  std::vector<std::string> out;
  const nlohmann::json body = reply.Json();
  if (!body.is_object() || !body["messages"].is_array()) return {"<not an answer: " + reply.body + ">"};
  for (const auto& m : body["messages"])
    out.push_back(m["from"].get<std::string>() + ":" + m["text"].get<std::string>());
  return out;
}

std::int64_t LastId(const Reply& reply) {
  const nlohmann::json body = reply.Json();
  return body["messages"].empty() ? 0 : body["messages"].back()["id"].get<std::int64_t>();
}

Reply Poll(const CloudClient& client, const std::string& token, std::int64_t after) {
  return client.Get("/push/messages?after=" + std::to_string(after), token);
}

class PushService : public ::testing::Test {
 protected:
  PushService()
      : dir_("brevanta-cloud-push"),
        data_(dir_.path() / "data"),
        service_(data_, {"--push-wait-s", "2"}),
        client_(service_.port()) {}

  TempDir dir_;
  fs::path data_;
  CloudProcess service_;
  CloudClient client_;
};

TEST_F(PushService, MessagesFromTheCommandAndTheRouteReachEveryCopyOnceAndWakeAWaitingCopy) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  const std::string first = Register(client_);
  const std::string second = Register(client_);
  ASSERT_EQ(first.size(), 43u);  // 256 bits in base64url
  ASSERT_NE(first, second);

  // A copy that waits with nothing to receive is answered with nothing when the wait ends.
  EXPECT_EQ(Messages(Poll(client_, first, 0)), std::vector<std::string>{});

  // The command writes into the store of the running service, which wakes the waiting copy long before
  // its wait would have ended.
  auto waiting = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    Reply reply = Poll(client_, first, 0);
    return std::make_pair(reply, std::chrono::steady_clock::now() - start);
  });
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(cloud::test::SendPushByCommand(data_, "ops", "Cup final tonight"), 0);
  const auto [woken, took] = waiting.get();
  EXPECT_EQ(Messages(woken), std::vector<std::string>{"ops:Cup final tonight"});
  EXPECT_LT(took, 1900ms);

  ASSERT_EQ(SendByRoute(client_, cloud::test::OperatorKey(data_), "Brevanta", "Double coins").status, 200);
  // The first copy acknowledges the command's message and receives only the route's; the second has
  // acknowledged nothing and receives both, in order.
  const Reply next = Poll(client_, first, LastId(woken));
  EXPECT_EQ(Messages(next), std::vector<std::string>{"Brevanta:Double coins"});
  const Reply both = Poll(client_, second, 0);
  EXPECT_EQ(Messages(both), (std::vector<std::string>{"ops:Cup final tonight", "Brevanta:Double coins"}));
  // Once acknowledged a message is not sent again, even to a copy that claims to have seen less.
  EXPECT_EQ(Messages(Poll(client_, first, LastId(next))), std::vector<std::string>{});
  EXPECT_EQ(Messages(Poll(client_, first, 0)), std::vector<std::string>{});

  // A copy registered now receives only what is sent from now on.
  EXPECT_EQ(Messages(Poll(client_, Register(client_), 0)), std::vector<std::string>{});
}

TEST_F(PushService, TheStoreKeepsOnlyHashesAndTheOperatorKeyIsTheOwnersOnly) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  const std::string token = Register(client_);
  EXPECT_EQ(Messages(Poll(client_, token, 0)), std::vector<std::string>{});
  service_.Stop(SIGTERM);
  for (const auto& entry : fs::directory_iterator(data_)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().find(token), std::string::npos) << entry.path();
  }
  struct stat info {};
  ASSERT_EQ(::stat((data_ / "operator.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_GE(cloud::test::OperatorKey(data_).size(), 32u);
}

TEST_F(PushService, TheRouteAndTheCommandRefuseWhatMayNotBeSent) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  const std::string key = cloud::test::OperatorKey(data_);
  const std::string message = nlohmann::json{{"from", "ops"}, {"text", "hi"}}.dump();
  struct Case {
    const char* what;
    std::string bearer;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"no key", "", message, 401},
      {"a wrong key", std::string(key.size(), 'A'), message, 401},
      {"the key cut short", key.substr(0, key.size() - 1), message, 401},
      {"the key and more", key + "x", message, 401},
      {"a registration token", Register(client_), message, 401},
      {"a sender on two lines", key, nlohmann::json{{"from", "ops\nfake line"}, {"text", "hi"}}.dump(), 400},
      {"an empty text", key, nlohmann::json{{"from", "ops"}, {"text", ""}}.dump(), 400},
      {"a text too long", key, nlohmann::json{{"from", "ops"}, {"text", std::string(1025, 'x')}}.dump(), 400},
      {"another member", key, nlohmann::json{{"from", "ops"}, {"text", "hi"}, {"to", "all"}}.dump(), 400},
      {"the right key", key, message, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client_.Post("/push/messages", c.body, c.bearer).status, c.status) << c.what;
  }
  // A copy's wait with no or an unknown registration is refused.
  EXPECT_EQ(client_.Get("/push/messages").status, 401);
  EXPECT_EQ(Poll(client_, key, 0).status, 401);
  EXPECT_EQ(client_.Get("/push/messages?after=-1", Register(client_)).status, 400);

  EXPECT_EQ(cloud::test::SendPushByCommand(data_, "ops\rforged", "hi"), 2);
  EXPECT_EQ(cloud::test::SendPushByCommand(data_, "ops", std::string(1025, 'x')), 2);
}

// Retention on the service's own clock: unused registrations expire, and messages are kept a bounded time
// and count.
TEST(PushRetention, RegistrationsExpireWhenUnusedAndMessagesAreKeptBoundedInTimeAndCount) {
  TempDir dir("brevanta-cloud-push-retention");
  const std::int64_t start = 1'800'000'000;
  cloud::Settings settings;
  settings.push.registration_idle = std::chrono::hours(24 * 2);
  settings.push.message_keep = std::chrono::hours(1);
  settings.push.max_messages = 3;
  settings.push.wait = std::chrono::seconds(1);
  CloudInProcess service(dir.path() / "data", start, settings);
  CloudClient client(service.port());
  const std::string key = cloud::test::OperatorKey(dir.path() / "data");

  const std::string used = Register(client);
  const std::string idle = Register(client);
  for (int i = 1; i <= 5; ++i)
    ASSERT_EQ(SendByRoute(client, key, "ops", "m" + std::to_string(i)).status, 200);
  EXPECT_EQ(Messages(Poll(client, used, 0)), (std::vector<std::string>{"ops:m3", "ops:m4", "ops:m5"}));

  service.clock().Set(start + 2 * 3600);  // m1..m5 are past their time
  ASSERT_EQ(SendByRoute(client, key, "ops", "m6").status, 200);
  EXPECT_EQ(Messages(Poll(client, used, 0)), std::vector<std::string>{"ops:m6"});

  // A day later the used registration still lives; the other, unused for two days, is gone.
  service.clock().Set(start + 24 * 3600);
  EXPECT_EQ(Poll(client, used, 0).status, 200);
  service.clock().Set(start + 2 * 24 * 3600 + 60);
  EXPECT_EQ(Poll(client, idle, 0).status, 401);
  EXPECT_EQ(Poll(client, used, 0).status, 200);
}

// Copies beyond the bound on waiting requests (per address and over all) are refused at once, and the
// listings are answered while the bound is full.
TEST(PushBound, WaitingCopiesBeyondTheBoundAreRefusedWithoutHurtingTheListings) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int held;
  };
  const Case cases[] = {
      {"per address",
       {"--threads", "16", "--push-max-waiting", "8", "--push-max-waiting-per-address", "3"},
       3},
      {"over all",
       {"--threads", "16", "--push-max-waiting", "4", "--push-max-waiting-per-address", "100"},
       4},
      {"half the workers",
       {"--threads", "10", "--push-max-waiting", "100", "--push-max-waiting-per-address", "100"},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("brevanta-cloud-push-bound");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--push-wait-s", "8"});
    CloudProcess service(dir.path() / "data", args);
    ASSERT_TRUE(service.started()) << service.startLog();
    CloudClient client(service.port());
    const cloud::test::Player reader = client.NewPlayer("reader");
    ASSERT_EQ(client.Save(reader, 120, 20).status, 200);

    constexpr int kCopies = 24;
    std::vector<std::string> tokens;
    for (int i = 0; i < kCopies; ++i) tokens.push_back(Register(client));
    std::vector<std::future<int>> copies;
    for (const std::string& token : tokens) {
      copies.push_back(
          std::async(std::launch::async, [&client, token] { return Poll(client, token, 0).status; }));
    }
    // The refused copies are answered at once; those held wait for the end of their wait.
    const auto answeredBy = std::chrono::steady_clock::now() + 3s;
    int refused = 0;
    std::vector<std::future<int>*> held;
    for (auto& copy : copies) {
      if (copy.wait_until(answeredBy) == std::future_status::ready) {
        EXPECT_EQ(copy.get(), 503);
        ++refused;
      } else {
        held.push_back(&copy);
      }
    }
    EXPECT_EQ(refused, kCopies - c.held);
    ASSERT_EQ(static_cast<int>(held.size()), c.held);
    // With the bound full, a listing is answered while the held copies still wait.
    const auto listed = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Rows(reader, "alltime"), std::vector<std::string>{"reader:120:1"});
    EXPECT_LT(std::chrono::steady_clock::now() - listed, 2s);
    for (auto* copy : held) EXPECT_EQ(copy->get(), 200);
  }
}

}  // namespace
