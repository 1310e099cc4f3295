// An operator who outgrows the data folder copies it into PostgreSQL: the services on the database then
// answer as the folder's did, with the same players, logins, tokens and push messages; a second copy
// into the served database is refused, and `migrate` brings either store to this program's schema.
#include <gtest/gtest.h>
#include <signal.h>

#include "cloud_test_client.h"

namespace cloud::test {
namespace {

support::Finished Cloud(std::vector<std::string> args) {
  args.insert(args.begin(), support::CloudProgramPath());
  return support::Run(args);
}

TEST(CloudCopy, AFolderCopiedIntoPostgresServesTheSamePlayersTokensAndMessages) {
  TempDir dir("brevanta-cloud-copy");
  const std::filesystem::path data = dir.path() / "data";
  Player ada;
  Player bo;
  std::string registration;
  std::int64_t firstMessage = 0;
  {
    CloudProcess folder(data);
    ASSERT_TRUE(folder.started()) << folder.startLog();
    CloudClient client(folder.port());
    ada = client.NewPlayer("Ada", "ada's secret");
    bo = client.NewPlayer("Bo");
    ASSERT_EQ(client.Save(ada, 300, 40).status, 200);
    ASSERT_EQ(client.Save(bo, 200, 50).status, 200);
    ASSERT_EQ(client.Post("/social/friends", R"({"name":"Bo"})", ada.accessToken).status, 200);
    registration = client.Post("/push/registrations", "").Json()["token"];
    const std::string key = StoredSecret(data, {}, "operator.key", "");
    const std::string operatorKey = key.substr(0, key.find('\n'));
    ASSERT_EQ(client.Post("/push/messages", R"({"from":"ops","text":"one"})", operatorKey).status, 200);
    const nlohmann::json first = client.Get("/push/messages?after=0", registration).Json();
    ASSERT_EQ(first["messages"].size(), 1u);
    firstMessage = first["messages"][0]["id"];
    ASSERT_EQ(client.Post("/push/messages", R"({"from":"ops","text":"two"})", operatorKey).status, 200);
  }
  const support::Finished seeded = Cloud({"seed", "--players", "40", "--data", data.string()});
  ASSERT_EQ(seeded.status, 0) << seeded.log;

  const std::string database = DatabaseFor(Store::Postgres);
  const support::Finished copied = Cloud({"copy", "--data", data.string(), "--database", database});
  ASSERT_EQ(copied.status, 0) << copied.log;
  EXPECT_NE(copied.output.find("copied 42 accounts"), std::string::npos) << copied.output;

  CloudProcess onFolder(data);
  CloudProcess onDatabase(dir.path() / "unused", DatabaseArgs(database));
  ASSERT_TRUE(onFolder.started()) << onFolder.startLog();
  ASSERT_TRUE(onDatabase.started()) << onDatabase.startLog();
  CloudClient before(onFolder.port());
  CloudClient after(onDatabase.port());
  // The folder's tokens are good at the database's service, and every board ranks alike.
  for (const char* period : {"alltime", "monthly", "weekly"}) {
    SCOPED_TRACE(period);
    const nlohmann::json listed = after.List(ada, period, ada.userId);
    EXPECT_EQ(listed, before.List(ada, period, ada.userId));
    EXPECT_GE(listed["scores"].size(), 2u);
  }
  EXPECT_EQ(after.List(ada, "alltime", "")["scores"].size(), 42u);
  EXPECT_EQ(after.Details(bo, bo.userId).body, before.Details(bo, bo.userId).body);
  // The account keeps its password; the copy's registration gets what it had not acknowledged.
  EXPECT_EQ(after.Post("/social/login", R"({"name":"Ada","password":"ada's secret"})").status, 200);
  EXPECT_EQ(after.Post("/social/login", R"({"name":"Ada","password":"wrong"})").status, 401);
  const nlohmann::json backlog =
      after.Get("/push/messages?after=" + std::to_string(firstMessage), registration).Json();
  ASSERT_EQ(backlog["messages"].size(), 1u) << backlog;
  EXPECT_EQ(backlog["messages"][0]["text"], "two");
  const Reply friends = after.Get("/social/graph/me/friends", ada.accessToken);
  EXPECT_EQ(friends.body, before.Get("/social/graph/me/friends", ada.accessToken).body);
  EXPECT_NE(friends.body.find(bo.userId), std::string::npos) << friends.body;
  // A new save goes on where the folder's left off.
  ASSERT_EQ(after.Save(bo, 260, 30).status, 200);
  EXPECT_EQ(after.List(bo, "weekly", bo.userId)["scores"][0]["userId"], bo.userId);

  // The served database takes no second copy; migrate tells each store's version.
  const support::Finished again = Cloud({"copy", "--data", data.string(), "--database", database});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.log.find("already holds players"), std::string::npos) << again.log;
  const support::Finished migratedDb = Cloud({"migrate", "--database", database});
  EXPECT_EQ(migratedDb.status, 0) << migratedDb.log;
  EXPECT_EQ(migratedDb.output, "the database is at schema version 4\n");
  const support::Finished migratedFolder = Cloud({"migrate", "--data", data.string()});
  EXPECT_EQ(migratedFolder.status, 0) << migratedFolder.log;
  const support::Finished noFolder =
      Cloud({"copy", "--data", (dir.path() / "none").string(), "--database", database});
  EXPECT_EQ(noFolder.status, 1);
}

}  // namespace
}  // namespace cloud::test
