// The stand-in network's friends, app requests, share posts and requests page, as the game's dialogs and
// a player's browser use them, against brevanta-cloud on a loopback port.
#include <gtest/gtest.h>

#include "cloud_test_client.h"
#include "support/program.h"

namespace cloud::test {
namespace {

using nlohmann::json;

// Monday 7 December 2026, 10:00 UTC.
constexpr std::int64_t kStart = 1796637600;

// The service runs inside the test process and is given kStart as its time. The helpers send
// requests as a given player, whose access token decides who is asking; every test starts from new
// accounts.
class CloudInvitations : public ::testing::TestWithParam<Store> {
 protected:
  CloudInvitations()
      : dir_("brevanta-cloud-invitations"),
        database_(DatabaseFor(GetParam())),
        service_(dir_.path() / "data", kStart, {}, database_),
        client_(service_.port()) {}

  // Every account shares the password "pw", so the first login with a name creates the account and
  // later ones return to it. The first two fields of Player stay empty because these tests
  // authorise with the access token alone. A login that fails yields empty strings here rather
  // than an exception, and shows up in the calls that follow.
  Player Login(const std::string& name) {
    const json login = client_.Post("/social/login", json{{"name", name}, {"password", "pw"}}.dump()).Json();
    return Player{{}, {}, login.value("access_token", ""), login.value("user_id", ""), name};
  }
  Reply Befriend(const Player& player, const std::string& name) {
    return client_.Post("/social/friends", json{{"name", name}}.dump(), player.accessToken);
  }
  // `to` is passed on as it stands. A braced list of ids becomes a JSON array, even with one id in
  // it, since only a list of key and value pairs becomes an object.
  Reply Invite(const Player& from, const json& to, const std::string& data = "invite") {
    return client_.Post(
        "/social/apprequests",
        json{{"message", "Download Tarnwick"}, {"to", to}, {"data", data}, {"title", "Invite & Get Coins"}}
            .dump(),
        from.accessToken);
  }

  // The order matters: the service is built from the folder and the database, and the client from
  // the service's port.
  TempDir dir_;
  std::string database_;
  CloudInProcess service_;
  CloudClient client_;
};

TEST_P(CloudInvitations, FriendsAreBothWaysAndARequestReachesOnlyItsRecipientsOnce) {
  const Player ana = Login("Ana"), bo = Login("Bo"), cy = Login("Cy"), dee = Login("Dee");
  // The account was made as "Bo"; the lookup by "bo" must find it and not answer 404.
  ASSERT_EQ(Befriend(ana, "bo").status, 200);  // names differ only by case: one account
  ASSERT_EQ(Befriend(ana, "Cy").status, 200);
  EXPECT_EQ(Befriend(ana, "Nobody").status, 404);
  // Nobody can befriend themselves: the name exists, so this is a bad request and not an unknown
  // account.
  EXPECT_EQ(Befriend(ana, "Ana").status, 400);

  const json friends = client_.Get("/social/graph/me/friends", ana.accessToken).Json();
  ASSERT_EQ(friends["data"].size(), 2u) << friends;
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(friends["data"][0], (json{{"id", bo.userId}, {"name", "Bo"}}));
  EXPECT_EQ(friends["data"][1]["id"], cy.userId);
  // Only Ana asked, yet Bo's list holds her: one call makes the friendship for both sides.
  EXPECT_EQ(client_.Get("/social/graph/me/friends", bo.accessToken).Json()["data"][0]["id"], ana.userId);
  EXPECT_EQ(client_.Get("/social/graph/me/friends", dee.accessToken).Json()["data"].size(), 0u);

  const Reply sent = Invite(ana, {bo.userId, cy.userId}, "4321");
  ASSERT_EQ(sent.status, 200) << sent.body;
  // One request id covers both recipients. Each copy is addressed by the request id, an underscore
  // and the recipient's id, so request 77 sent to user 12 is read as 77_12.
  const std::string id = sent.Json()["request"];
  EXPECT_EQ(sent.Json()["to"], bo.userId + "," + cy.userId);

  // The recipient reads its copy; the graph answer carries the data, sender and recipient.
  const Reply read = client_.Get("/social/graph/" + id + "_" + bo.userId, bo.accessToken);
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.Json()["id"], id + "_" + bo.userId);
  EXPECT_EQ(read.Json()["data"], "4321");
  EXPECT_EQ(read.Json()["from"]["id"], ana.userId);
  EXPECT_EQ(read.Json()["message"], "Download Tarnwick");

  // Nobody else reads or deletes it: not the sender, not a stranger, not another recipient's copy.
  for (const auto& [who, path] : std::vector<std::pair<Player, std::string>>{{ana, id + "_" + bo.userId},
                                                                             {dee, id + "_" + bo.userId},
                                                                             {cy, id + "_" + bo.userId},
                                                                             {dee, id + "_" + dee.userId}}) {
    // Outsiders get 404 and not 403, the same answer as for a copy that does not exist. The last
    // pair asks for a copy under Dee's own id, which was never made.
    EXPECT_EQ(client_.Get("/social/graph/" + path, who.accessToken).status, 404) << who.name << " " << path;
    // These deletes run before Bo's own, whose 200 further down proves that none of them removed
    // his copy.
    EXPECT_EQ(client_.Delete("/social/graph/" + path, who.accessToken).status, 404)
        << who.name << " " << path;
  }
  // A bare request id stands for the caller's own copy, and Dee has none.
  EXPECT_EQ(client_.Delete("/social/graph/" + id, dee.accessToken).status, 404);
  EXPECT_EQ(client_.Get("/social/graph/" + id + "_" + bo.userId).status, 401);

  // Deleted once, gone for that recipient only.
  EXPECT_EQ(client_.Delete("/social/graph/" + id + "_" + bo.userId, bo.accessToken).status, 200);
  EXPECT_EQ(client_.Get("/social/graph/" + id + "_" + bo.userId, bo.accessToken).status, 404);
  // A repeated delete answers 404, so a client can tell that the request had been dealt with
  // already.
  EXPECT_EQ(client_.Delete("/social/graph/" + id + "_" + bo.userId, bo.accessToken).status, 404);
  EXPECT_EQ(client_.Get("/social/graph/" + id + "_" + cy.userId, cy.accessToken).status, 200);
  // Bo's copy is gone by now, yet the bare id still works for Cy, since it resolves to the
  // caller's copy.
  EXPECT_EQ(client_.Delete("/social/graph/" + id, cy.accessToken).status, 200);  // the bare id: own copy
  EXPECT_EQ(client_.Get("/social/graph/" + id + "_" + cy.userId, cy.accessToken).status, 404);
}

TEST_P(CloudInvitations, ARequestIsRefusedPastTwoRecipientsOrToAStrangerAndMalformedBodiesAreRefused) {
  const Player ana = Login("Ana"), bo = Login("Bo"), cy = Login("Cy"), dee = Login("Dee");
  ASSERT_EQ(Befriend(ana, "Bo").status, 200);
  ASSERT_EQ(Befriend(ana, "Cy").status, 200);
  ASSERT_EQ(Befriend(ana, "Dee").status, 200);
  // Eve has an account but is nobody's friend, so the 403 below is about the missing friendship
  // and not about an unknown id.
  const Player eve = Login("Eve");
  struct Case {
    std::string body;
    int status;
  };
  // Each row breaks one rule. Dee is befriended so that the first row fails on the number of
  // recipients alone; the third repeats a friend within the limit of two; the fifth gives a bare
  // string where an array is needed.
  const std::vector<Case> cases = {
      {json{{"message", "m"}, {"to", {bo.userId, cy.userId, dee.userId}}}.dump(), 400},
      {json{{"message", "m"}, {"to", {bo.userId, eve.userId}}}.dump(), 403},
      {json{{"message", "m"}, {"to", {bo.userId, bo.userId}}}.dump(), 400},
      {json{{"message", "m"}, {"to", json::array()}}.dump(), 400},
      {json{{"message", "m"}, {"to", bo.userId}}.dump(), 400},
      {json{{"message", "m"}, {"to", {"me"}}}.dump(), 400},
      {json{{"to", {bo.userId}}}.dump(), 400},
      {json{{"message", "m"}, {"to", {bo.userId}}, {"extra", 1}}.dump(), 400},
      {json{{"message", 7}, {"to", {bo.userId}}}.dump(), 400},
      {json{{"message", std::string(600, 'x')}, {"to", {bo.userId}}}.dump(), 400},
      {"[1]", 400},
  };
  for (const Case& c : cases) {
    const Reply reply = client_.Post("/social/apprequests", c.body, ana.accessToken);
    EXPECT_EQ(reply.status, c.status) << c.body << " -> " << reply.body;
  }
  // This body would be a 400 for Ana. Without a token it is 401, so the login is checked before
  // the body.
  EXPECT_EQ(client_.Post("/social/apprequests", cases[0].body).status, 401);
  // A refused request leaves nothing behind.
  const std::string page = client_.Get("/social/requests", bo.accessToken).body;
  EXPECT_NE(page.find("No requests are waiting."), std::string::npos) << page;
}

TEST_P(CloudInvitations, TheRequestsPageListsPendingRequestsWithTheirOpeningLinkAndEscapesWhatPlayersTyped) {
  const Player ana = Login("Ana <b>"), bo = Login("Bo");
  // Bo does the asking this time; friendship runs both ways, so Ana may then invite him.
  ASSERT_EQ(Befriend(bo, "Ana <b>").status, 200);
  const std::string first = Invite(ana, {bo.userId}).Json()["request"];
  const std::string second = Invite(ana, {bo.userId}, "1234").Json()["request"];
  // The token goes in the query here, as a browser following a link would send it; further down
  // the same page is read with the token passed as the bearer.
  const Reply page = client_.Get("/social/requests?access_token=" + bo.accessToken);
  ASSERT_EQ(page.status, 200);
  for (const std::string& id : {first, second}) {
    // The ampersand in the link is expected in its escaped form because it stands inside an HTML
    // attribute.
    EXPECT_NE(page.body.find("href=\"brevanta://open?request_ids=" + id + "&amp;ref=notif\""),
              std::string::npos)
        << page.body;
  }
  // The escaped name must be present as well as the raw one absent; otherwise a page that left the
  // sender out would pass.
  EXPECT_NE(page.body.find("Ana &lt;b&gt;"), std::string::npos);
  EXPECT_EQ(page.body.find("Ana <b>"), std::string::npos);
  // A browser without a token gets the page's own login form, which answers with the page itself.
  const Reply form = client_.Get("/social/requests");
  // The status says that a login is needed while the body is still a usable page, so a browser
  // shows the form.
  EXPECT_EQ(form.status, 401);
  EXPECT_NE(form.body.find("<form method=\"post\""), std::string::npos) << form.body;
  const std::string kForm = "application/x-www-form-urlencoded";
  // The form post carries no token, only name and password. The lower-case "bo" reaches the same
  // account as "Bo".
  const Reply viaForm = client_.Post("/social/requests", "name=bo&password=pw", "", kForm);
  ASSERT_EQ(viaForm.status, 200) << viaForm.body;
  EXPECT_NE(viaForm.body.find("request_ids=" + first), std::string::npos);
  const Reply wrong = client_.Post("/social/requests", "name=Bo&password=nope", "", kForm);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_NE(wrong.body.find("wrong name or password"), std::string::npos) << wrong.body;
  // A failed login must not show the requests of the account it named.
  EXPECT_EQ(wrong.body.find("request_ids="), std::string::npos);
  // A missing password field is a malformed form, so 400 and not the 401 of a wrong password.
  EXPECT_EQ(client_.Post("/social/requests", "name=Bo", "", kForm).status, 400);
  // Acted on, a request leaves the page.
  ASSERT_EQ(client_.Delete("/social/graph/" + first + "_" + bo.userId, bo.accessToken).status, 200);
  const std::string after = client_.Get("/social/requests", bo.accessToken).body;
  EXPECT_EQ(after.find(first), std::string::npos);
  // Deleting one request leaves the other from the same sender in place.
  EXPECT_NE(after.find(second), std::string::npos);
}

TEST_P(CloudInvitations, ASharePostIsKeptOnTheFeedAndOnlyWebLinksArePosted) {
  const Player ana = Login("Ana");
  const json post{{"link", "https://brevanta.example/play"},
                  {"title", "Tarnwick"},
                  {"description", "Download Now!"},
                  {"picture", "https://brevanta.example/share.png"}};
  const Reply posted = client_.Post("/social/shares", post.dump(), ana.accessToken);
  ASSERT_EQ(posted.status, 200) << posted.body;
  EXPECT_EQ(posted.Json()["posted"], true);
  const json feed = client_.Get("/social/graph/me/feed", ana.accessToken).Json();
  ASSERT_EQ(feed["data"].size(), 1u);
  // The feed returns the link as posted, but the posted title comes back under "name".
  EXPECT_EQ(feed["data"][0]["link"], "https://brevanta.example/play");
  EXPECT_EQ(feed["data"][0]["name"], "Tarnwick");
  // In turn: a scheme that is not a web link, a space inside the address, no link at all, and a
  // good link whose picture is a local file. The last shows that the picture is checked as well as
  // the link.
  for (const json& bad :
       {json{{"link", "javascript:alert(1)"}}, json{{"link", "https://a b"}}, json{{"title", "no link"}},
        json{{"link", "https://x"}, {"picture", "file:///etc/passwd"}}}) {
    EXPECT_EQ(client_.Post("/social/shares", bad.dump(), ana.accessToken).status, 400) << bad;
  }
  EXPECT_EQ(client_.Post("/social/shares", post.dump()).status, 401);
  // The feed still holds the one good post, so neither the refused bodies nor the post without a
  // token added anything.
  EXPECT_EQ(client_.Get("/social/graph/me/feed", ana.accessToken).Json()["data"].size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudInvitations, BREVANTA_EACH_STORE, StoreName);

// The seed command is a separate run of the program over the same folder, so the service is ended
// before it and a new one started after it. Both accounts must exist first, as the command only
// joins accounts it finds.
TEST(CloudSeedFriends, TheSeedCommandMakesExistingAccountsFriends) {
  TempDir dir("brevanta-cloud-seed-friends");
  const std::filesystem::path data = dir.path() / "data";
  // Declared outside the block so that the ids and Bo's token outlive the first service; the token
  // is used again at the second.
  json ana, bo;
  {
    CloudProcess service(data);
    ASSERT_TRUE(service.started()) << service.startLog();
    CloudClient client(service.port());
    ana = client.Post("/social/login", json{{"name", "Ana"}, {"password", "pw"}}.dump()).Json();
    bo = client.Post("/social/login", json{{"name", "Bo"}, {"password", "pw"}}.dump()).Json();
  }
  const support::Finished bad =
      support::Run({support::CloudProgramPath(), "seed", "--data", data.string(), "--friends", "Ana,Nobody"});
  EXPECT_NE(bad.status, 0);
  // Output and log are searched together, so the test does not depend on which of them names the
  // unknown account.
  EXPECT_NE((bad.output + bad.log).find("Nobody"), std::string::npos) << bad.output << bad.log;
  const support::Finished made =
      support::Run({support::CloudProgramPath(), "seed", "--data", data.string(), "--friends", "ana,Bo"});
  ASSERT_EQ(made.status, 0) << made.output << made.log;
  CloudProcess service(data);
  ASSERT_TRUE(service.started()) << service.startLog();
  // Read from Bo's side, though the command named Ana first: the friendship it makes runs both
  // ways, like one made through the service.
  const json friends = CloudClient(service.port())
                           .Get("/social/graph/me/friends", bo["access_token"].get<std::string>())
                           .Json();
  ASSERT_EQ(friends["data"].size(), 1u) << friends;
  EXPECT_EQ(friends["data"][0]["id"], ana["user_id"]);
}

}  // namespace
}  // namespace cloud::test
