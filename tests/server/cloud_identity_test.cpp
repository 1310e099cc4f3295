// Identities, their link to a social login, the signing key, and the stand-in's accounts and pictures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "cloud_test_client.h"

namespace cloud::test {
namespace {

// Runs each test once per store. googletest builds a new fixture for every test, so each one talks
// to a service process of its own, over a data folder of its own.
class CloudIdentity : public ::testing::TestWithParam<Store> {
 protected:
  CloudIdentity()
      : dir_("brevanta-cloud-identity"),
        database_(DatabaseFor(GetParam())),
        service_(dir_.path() / "data", DatabaseArgs(database_)),
        client_(service_.port()) {}
  // Members are built in declaration order, whatever the initialiser list says: the service needs
  // the folder and the database, and the client needs the port of a running service. Destruction
  // runs backwards, so the service ends before its folder object does.
  TempDir dir_;
  std::string database_;
  CloudProcess service_;
  CloudClient client_;
};

TEST_P(CloudIdentity, ALinkNeedsALoginTheSocialNetworkIssuedAndUnlinkDropsIt) {
  const nlohmann::json identity = client_.Post("/identity", "{}").Json();
  const std::string token = identity["token"];
  const nlohmann::json login = client_.Post("/social/login", R"({"name":"Ada","password":"pw"})").Json();
  const std::string userId = login["user_id"];
  // The bearer varies while the user id stays Ada's, so a changed status can only come from the
  // identity's right to that record.
  const auto details = [&](const std::string& bearer) {
    return client_.Invoke(bearer, "ZQLGetUserDetails-dev",
                          {{"key", "brevanta"}, {"min", 0}, {"max", 0}, {"userId", userId}});
  };
  // Unlinked, the identity may list but not read the user's record.
  EXPECT_EQ(details(token).status, 403);
  // The request is always authorised by the first identity token; `access` travels in the body as
  // the login to be proven.
  const auto link = [&](const std::string& access) {
    return client_.Post("/identity/link", nlohmann::json{{"logins", {{"graph.facebook.com", access}}}}.dump(),
                        token);
  };
  EXPECT_EQ(link("not-a-token").status, 401);
  EXPECT_EQ(link(token).status, 401);  // an identity token is no social login
  // The bearer is good here, so the 400 is about naming a provider that is not accepted, unlike
  // the 401 for a login that does not prove itself.
  EXPECT_EQ(client_.Post("/identity/link", R"({"logins":{"accounts.example.com":"x"}})", token).status, 400);
  const Reply linked = link(login["access_token"]);
  ASSERT_EQ(linked.status, 200) << linked.body;
  EXPECT_EQ(linked.Json()["identityId"], identity["identityId"]);
  EXPECT_EQ(details(linked.Json()["token"]).status, 200);
  EXPECT_EQ(details(token).status, 200);  // the binding is the identity's, whichever of its tokens asks

  // The same token reads the record before this call and is refused after it, so the link is
  // looked up at each request and not fixed in the token.
  ASSERT_EQ(client_.Post("/identity/unlink", "{}", token).status, 200);
  EXPECT_EQ(details(token).status, 403);
}

TEST_P(CloudIdentity, AccountsAreCreatedOnFirstLoginAndKeepTheirPassword) {
  const nlohmann::json first =
      client_.Post("/social/login", R"({"name":"Bo Diddley","password":"one"})").Json();
  // A login with a known name and the right password must find the account, not make a second one;
  // the equal user ids show it.
  const Reply again = client_.Post("/social/login", R"({"name":"Bo Diddley","password":"one"})");
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.Json()["user_id"], first["user_id"]);
  const Reply wrong = client_.Post("/social/login", R"({"name":"Bo Diddley","password":"two"})");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_TRUE(wrong.Json().contains("error"));
  // An empty name or a password that is no string is a malformed request, hence 400 where a wrong
  // password gets 401.
  EXPECT_EQ(client_.Post("/social/login", R"({"name":"","password":"x"})").status, 400);
  EXPECT_EQ(client_.Post("/social/login", R"({"name":"x","password":7})").status, 400);

  const Reply me = client_.Get("/social/graph/me?fields=first_name", first["access_token"]);
  ASSERT_EQ(me.status, 200);
  // The first name is the part before the space: "Bo Diddley" gives "Bo".
  EXPECT_EQ(me.Json()["first_name"], "Bo");
  EXPECT_EQ(me.Json()["id"], first["user_id"]);
  EXPECT_EQ(client_.Get("/social/graph/me?fields=first_name").status, 401);
}

TEST_P(CloudIdentity, PicturesAreGeneratedPngsBehindTheGraphAnswer) {
  const nlohmann::json login = client_.Post("/social/login", R"({"name":"Cy","password":"pw"})").Json();
  const std::string id = login["user_id"];
  // With redirect=false the answer is JSON that holds the picture's address, not the picture
  // itself.
  const Reply answer =
      client_.Get("/social/graph/" + id + "/picture?type=square&width=100&height=100&redirect=false");
  ASSERT_EQ(answer.status, 200) << answer.body;
  const nlohmann::json data = answer.Json()["data"];
  EXPECT_EQ(data["width"], 100);
  EXPECT_EQ(data["height"], 100);
  const std::string url = data["url"];
  // The client takes paths, so the service's own address is checked and then cut off: with port
  // 8080 the prefix is 21 characters long, and what follows it is the path.
  const std::string prefix = "http://127.0.0.1:" + std::to_string(service_.port());
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const Reply png = client_.Get(url.substr(prefix.size()));
  ASSERT_EQ(png.status, 200);
  // The width and height end at byte 24 (8 of signature, 4 of chunk length, 4 of chunk type, 4 for
  // each size), so this must hold before be32 indexes the body.
  ASSERT_GT(png.body.size(), 24u);
  EXPECT_EQ(png.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The size is in the header's IHDR chunk: width and height as big-endian 32-bit numbers.
  const auto be32 = [&](std::size_t at) {
    // The casts keep bytes of 0x80 and above from turning negative and spoiling the sum. A width
    // of 100 is stored as 00 00 00 64, which gives 0x64 = 100.
    return (static_cast<unsigned char>(png.body[at]) << 24) |
           (static_cast<unsigned char>(png.body[at + 1]) << 16) |
           (static_cast<unsigned char>(png.body[at + 2]) << 8) | static_cast<unsigned char>(png.body[at + 3]);
  };
  EXPECT_EQ(be32(16), 100);
  EXPECT_EQ(be32(20), 100);
  EXPECT_EQ(client_.Get("/social/graph/12345/picture?redirect=false").status, 404);
  // The encoded slashes spell a path upwards; it must be treated as one more unknown id.
  EXPECT_EQ(client_.Get("/social/graph/..%2F..%2Fetc/picture?redirect=false").status, 404);
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudIdentity, BREVANTA_EACH_STORE, StoreName);

// Restarts share one data folder, so each service is stopped before the next one starts on it.
TEST(CloudKey, TheKeyIsOwnerOnlyAndTokensOutliveARestart) {
  TempDir dir("brevanta-cloud-key");
  std::string token;
  {
    CloudProcess service(dir.path() / "data");
    ASSERT_TRUE(service.started());
    token = CloudClient(service.port()).Post("/identity", "{}").Json()["token"];
    // A clean stop on SIGTERM.
    EXPECT_EQ(service.Stop(SIGTERM), 0);
  }
  struct stat info {};
  ASSERT_EQ(stat((dir.path() / "data" / "signing.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir.path() / "data").c_str(), &info), 0);
  // For the folder only the group and other bits must be clear, while the key's mode is compared
  // exactly.
  EXPECT_EQ(info.st_mode & 077, 0u);
  CloudProcess again(dir.path() / "data");
  ASSERT_TRUE(again.started());
  const Reply reply = CloudClient(again.port())
                          .Invoke(token, "ZQLFetchWeeklyScores-dev",
                                  {{"key", "brevanta"}, {"min", 0}, {"max", 100}, {"userId", ""}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(again.Stop(SIGINT), 0);

  // A key that others can read is refused at start.
  chmod((dir.path() / "data" / "signing.key").c_str(), 0644);
  // The previous start on this folder succeeded and only the key's mode has changed since, so the
  // refusal comes from the mode.
  CloudProcess refused(dir.path() / "data");
  EXPECT_FALSE(refused.started());
}

}  // namespace
}  // namespace cloud::test
