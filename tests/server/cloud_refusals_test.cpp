// Requests the service must refuse, against a real brevanta-cloud: each gets a 4xx JSON error, changes
// nothing that is stored, and leaves the service serving the next honest request.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "cloud/signing_key.h"
#include "cloud/token_signer.h"
#include "cloud_test_client.h"

namespace cloud::test {
namespace {

using nlohmann::ordered_json;

class CloudRefusals : public ::testing::TestWithParam<Store> {
 protected:
  // One service per store serves every test of the suite (a service of the other store is stopped
  // first, so only one runs at a time).
  void SetUp() override {
    if (store_ == GetParam() && service_) return;
    TearDownTestSuite();
    store_ = GetParam();
    dir_ = new TempDir("brevanta-cloud-refusals");
    database_ = DatabaseFor(GetParam());
    service_ = new CloudProcess(dir_->path() / "data",
                                DatabaseArgs(database_, {"--requests-per-second", "100", "--request-burst",
                                                         "200", "--max-score-delta", "1000"}));
    ASSERT_TRUE(service_->started());
    client_ = new CloudClient(service_->port());
    ada_ = new Player(client_->NewPlayer("Ada"));
    bo_ = new Player(client_->NewPlayer("Bo"));
    ASSERT_EQ(client_->Save(*ada_, 120, 50).status, 200);
    ASSERT_EQ(client_->Save(*bo_, 80, 30).status, 200);
  }
  static void TearDownTestSuite() {
    delete bo_;
    delete ada_;
    delete client_;
    delete service_;
    delete dir_;
    bo_ = ada_ = nullptr;
    client_ = nullptr;
    service_ = nullptr;
    dir_ = nullptr;
  }

  // Everything a refused request could have touched: both records and all three boards.
  static std::string Snapshot() {
    std::string state = client_->Details(*ada_, ada_->userId).body + client_->Details(*bo_, bo_->userId).body;
    for (const char* period : {"alltime", "monthly", "weekly"})
      state += client_->List(*ada_, period, ada_->userId).dump();
    return state;
  }

  static SigningKey ServiceKey() {
    const std::string stored = StoredSecret(dir_->path() / "data", database_, "signing.key", "signing_key");
    SigningKey key{};
    std::copy_n(stored.begin(), std::min(stored.size(), key.size()), key.begin());
    return key;
  }

  static inline Store store_ = Store::Sqlite;
  static inline std::string database_;
  static inline TempDir* dir_ = nullptr;
  static inline CloudProcess* service_ = nullptr;
  static inline CloudClient* client_ = nullptr;
  static inline Player* ada_ = nullptr;
  static inline Player* bo_ = nullptr;
};

std::string SaveEnvelope(const Player& player, const ordered_json& score, const ordered_json& delta,
                         const std::string& data) {
  return CloudClient::Envelope({{"key", "brevanta"},
                                {"userId", player.userId},
                                {"score", score},
                                {"scoreDelta", delta},
                                {"data", data}});
}

TEST_P(CloudRefusals, EveryRefusedRequestChangesNothingAndTheServiceServesOn) {
  const Player& ada = *ada_;
  const Player& bo = *bo_;
  const std::string record = CloudClient::Record(ada, 5000).dump();
  const std::string save = "/functions/ZQLSaveScore-dev";
  const std::string details = "/functions/ZQLGetUserDetails-dev";
  const std::int64_t now = std::time(nullptr);
  TokenSigner serviceSigner(ServiceKey());
  SigningKey otherKey{};
  otherKey.fill(7);
  const std::string expired = serviceSigner.Issue(TokenKind::Identity, ada.identityId, now - 5);
  const std::string otherKeyToken =
      TokenSigner(otherKey).Issue(TokenKind::Identity, ada.identityId, now + 3600);
  // A social access token is signed by the same service, but is not an identity token.
  const std::string wrongKind = ada.accessToken;
  std::string forged = ada.token;
  forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';
  // Bytes that are not UTF-8 inside the record's name: a JSON writer refuses to write them, so the
  // envelope is built by hand, the way a broken or hostile client would.
  const std::string nonUtf8 = std::string(R"({ "body": "{\"key\":\"brevanta\",\"userId\":\")") + ada.userId +
                              R"(\",\"score\":5000,\"scoreDelta\":50,\"data\":\"{\\\"name\\\":\\\"A)" +
                              "\xff\xfe" + R"(\\\"}\"}" })";
  const std::string sqlId = "1' OR '1'='1'; DROP TABLE records; --";

  struct Case {
    const char* name;
    std::string path;
    std::string body;
    std::string bearer;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", save, SaveEnvelope(ada, 5000, 50, record), "", 401},
      {"forged token", save, SaveEnvelope(ada, 5000, 50, record), forged, 401},
      {"expired token", save, SaveEnvelope(ada, 5000, 50, record), expired, 401},
      {"token signed by another key", save, SaveEnvelope(ada, 5000, 50, record), otherKeyToken, 401},
      {"social token as identity token", save, SaveEnvelope(ada, 5000, 50, record), wrongKind, 401},
      {"save for another user id", save, SaveEnvelope(ada, 5000, 50, record), bo.token, 403},
      {"get for another user id", details,
       CloudClient::Envelope({{"key", "brevanta"}, {"min", 0}, {"max", 0}, {"userId", ada.userId}}), bo.token,
       403},
      {"record of another user", save, SaveEnvelope(bo, 5000, 50, CloudClient::Record(ada, 5000).dump()),
       bo.token, 403},
      {"body past the limit", save, std::string(64 * 1024, ' '), ada.token, 413},
      {"broken envelope", save, R"({ "body": "{\"key\":\"brevanta\"" )", ada.token, 400},
      {"envelope body not a text", save, R"({ "body": {"key":"brevanta"} })", ada.token, 400},
      {"envelope with a second member", save, R"({ "body": "{}", "extra": 1 })", ada.token, 400},
      {"score of the wrong type", save, SaveEnvelope(ada, "5000", 50, record), ada.token, 400},
      {"score delta fractional", save, SaveEnvelope(ada, 5000, 50.5, record), ada.token, 400},
      {"score past 32 bits", save, SaveEnvelope(ada, 4294967296LL, 50, record), ada.token, 400},
      {"record with a member of the wrong type", save,
       SaveEnvelope(ada, 5000, 50,
                    [&] {
                      ordered_json r = CloudClient::Record(ada, 5000);
                      r["coins"] = "many";
                      return r.dump();
                    }()),
       ada.token, 400},
      {"record that is not JSON", save, SaveEnvelope(ada, 5000, 50, "{\"name\":"), ada.token, 400},
      {"non-UTF-8 text", save, nonUtf8, ada.token, 400},
      {"score delta past the bound", save, SaveEnvelope(ada, 5000, 1001, record), ada.token, 400},
      {"score delta below -1", save, SaveEnvelope(ada, 5000, -2, record), ada.token, 400},
      {"negative score", save, SaveEnvelope(ada, -5, -1, CloudClient::Record(ada, -5).dump()), ada.token,
       400},
      {"user id full of SQL metacharacters", save,
       CloudClient::Envelope(
           {{"key", "brevanta"}, {"userId", sqlId}, {"score", 5000}, {"scoreDelta", 50}, {"data", record}}),
       ada.token, 403},
      {"unknown data key", save,
       CloudClient::Envelope(
           {{"key", "other"}, {"userId", ada.userId}, {"score", 5000}, {"scoreDelta", 50}, {"data", record}}),
       ada.token, 400},
      {"unknown function", "/functions/ZQLDeleteEverything-dev", SaveEnvelope(ada, 5000, 50, record),
       ada.token, 404},
  };

  const std::string before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = client_->Post(c.path, c.body, c.bearer);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    const nlohmann::json error = reply.Json();
    EXPECT_TRUE(error.is_object() && error.contains("error") && error["error"].is_string()) << reply.body;
    EXPECT_EQ(Snapshot(), before);
    // The service still serves an honest request.
    EXPECT_EQ(client_->Details(ada, ada.userId).status, 200);
  }

  // The honest save after all of them goes through.
  EXPECT_EQ(client_->Save(ada, 170, 50).status, 200);
  EXPECT_NE(Snapshot(), before);
}

TEST_P(CloudRefusals, AFloodPastTheRateLimitIsRefusedAndOthersAreServed) {
  const Player flooder = client_->NewPlayer("Flooder");
  // From eight connections at once, so the flood outruns the allowance however slow the machine is.
  std::atomic<int> refused{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> flood;
  for (int t = 0; t < 8; ++t) {
    flood.emplace_back([&] {
      for (int i = 0; i < 100 && refused == 0; ++i) {
        const Reply reply = client_->Details(flooder, flooder.userId);
        if (reply.status == 429) {
          ++refused;
          EXPECT_TRUE(reply.Json().contains("error"));
        } else {
          EXPECT_EQ(reply.status, 200) << reply.body;
          ++answered;
        }
      }
    });
  }
  for (std::thread& t : flood) t.join();
  EXPECT_GE(refused.load(), 1);
  EXPECT_GE(answered.load(), 200);  // the burst itself is served
  // The limit is the flooder's own: another player is served at once.
  EXPECT_EQ(client_->Details(*bo_, bo_->userId).status, 200);
}

TEST_P(CloudRefusals, ARouteThatDoesNotExistAnswersJson) {
  const Reply reply = client_->Get("/functions");
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(reply.Json().contains("error"));
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudRefusals, BREVANTA_EACH_STORE, StoreName);

}  // namespace
}  // namespace cloud::test
