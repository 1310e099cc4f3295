// The network's request and share-link dialogs as a player uses them, against brevanta-cloud on a
// loopback port: the friends offered, the limit of two, Send, Post and Cancel, and what the network then
// holds; and the one form of launch address the client reads.
#include <gtest/gtest.h>

#include <optional>

#include "../server/cloud_test_client.h"
#include "platform/social_network.h"
#include "platform/ui.h"
#include "support/game_device.h"

namespace {

using engine::social::AppRequestContent;
using engine::social::DialogResult;
using engine::social::SocialNetwork;
using nlohmann::json;

// Walks the request and share dialogs by tapping named screen objects, then compares the text on
// screen, the DialogResult given to the callback and what the service answers over HTTP. The
// fixture joins an in-process service, a phone whose player logs in through SocialNetwork, and a
// plain HTTP client that stands in for the other players. A test logs the phone in first, because
// befriending spends that player's token, and makes its friends before opening the request dialog.
// The link test at the end uses none of this and feeds a table of addresses to ParseAppLink.
constexpr const char* kRequest = "Social Request";
constexpr const char* kSend = "Social Request/Card/Send";
constexpr const char* kCancel = "Social Request/Card/Cancel";
constexpr const char* kStatus = "Social Request/Card/Status";
constexpr const char* kShare = "Social Share";

// Rows count from 1, so with Bo, Cy and Dee befriended, Row(1) is Bo, Row(3) is Dee and Row(4) is
// not shown.
std::string Row(int i) {
  return "Social Request/Card/Friends/Friend " + std::to_string(i);
}

class SocialDialogs : public ::testing::Test {
 protected:
  SocialDialogs()
      : dir_("brevanta-social-dialogs"),
        service_(dir_.path() / "data", 1'800'000'000),
        client_(service_.port()) {
    // The port is known once service_ is constructed, so Init belongs in the body. By then phone_,
    // which network() reaches through, exists as well.
    network().Init("127.0.0.1:" + std::to_string(service_.port()), nullptr);
  }
  // Ensure gives back the same object for the same device, so the login state carries over from
  // one call to the next.
  SocialNetwork& network() { return SocialNetwork::Ensure(phone_.device); }
  bool Until(const std::function<bool()>& done) { return phone_.WaitUntil(done, support::WallTime(20)); }
  // Waits for the answer but does not check that it succeeded. The id is read from the network
  // afterwards, and it is empty when nobody is logged in.
  std::string LogIn(const std::string& name) {
    bool done = false;
    network().LogIn(name, "pw", [&](const engine::social::LoginResult&) { done = true; });
    EXPECT_TRUE(Until([&] { return done; }));
    return network().UserId();
  }
  // Another player of the network, befriended by the phone's.
  std::string Friend(const std::string& name) {
    // No separate sign-up is needed: logging in under a new name creates the account on this fresh
    // service.
    const json login = client_.Post("/social/login", json{{"name", name}, {"password", "pw"}}.dump()).Json();
    // The phone's own token makes the friendship, so LogIn must have succeeded before this;
    // otherwise the optional token is dereferenced while empty.
    EXPECT_EQ(
        client_
            .Post("/social/friends", json{{"name", name}}.dump(), network().CurrentAccessToken()->tokenString)
            .status,
        200);
    tokens_[name] = login["access_token"];
    return login["user_id"];
  }
  // The callback keeps a reference to the caller's result and fills it when the dialog closes,
  // long after this returns, so that variable must outlive the dialog. The returned copy is empty
  // while the dialog is open and filled if the request was answered without one.
  std::optional<DialogResult> OpenRequest(std::optional<DialogResult>& result) {
    network().AppRequest(AppRequestContent{"Download Tarnwick", 2, "invite", "Invite & Get Coins"},
                         [&](const DialogResult& r) { result = r; });
    // Either outcome ends the wait, so a refusal shows up at once and not as a timeout. A result
    // left over from an earlier dialog would end it too early, which is why callers reset it
    // first.
    EXPECT_TRUE(Until([&] { return phone_.Shown(kRequest) || result.has_value(); }));
    return result;
  }

  // Declaration order matters: the service stores its data under dir_, and client_ needs the
  // service's port. Destruction runs backwards, so the phone goes before the service it talks to,
  // and the folder goes last.
  cloud::test::TempDir dir_;
  cloud::test::CloudInProcess service_;
  cloud::test::CloudClient client_;
  support::GameDevice phone_;
  // Keyed by player name, not by user id, so that a test can later read the service as that
  // friend.
  std::map<std::string, std::string> tokens_;
};

TEST_F(SocialDialogs, TheRequestDialogOffersTheFriendsSendsToAtMostTwoAndTheyReceiveIt) {
  LogIn("Ana");
  const std::string bo = Friend("Bo"), cy = Friend("Cy");
  Friend("Dee");
  std::optional<DialogResult> result;
  ASSERT_FALSE(OpenRequest(result).has_value());
  EXPECT_EQ(phone_.TextOf("Social Request/Card/Band/Title"), "Invite & Get Coins");
  EXPECT_EQ(phone_.TextOf("Social Request/Card/Message"), "Download Tarnwick");
  EXPECT_EQ(phone_.TextOf(Row(1) + "/Name"), "Bo");
  EXPECT_EQ(phone_.TextOf(Row(3) + "/Name"), "Dee");
  EXPECT_FALSE(phone_.Shown(Row(4)));

  // Send with nobody chosen leaves the dialog open and explains itself in the status line.
  ASSERT_TRUE(phone_.Tap(kSend));
  EXPECT_EQ(phone_.TextOf(kStatus), "Choose a friend first.");
  ASSERT_TRUE(phone_.Tap(Row(1)));
  ASSERT_TRUE(phone_.Tap(Row(2)));
  // The third choice is refused and does not push out an earlier one: rows 1 and 2 stay checked,
  // row 3 stays unchecked.
  ASSERT_TRUE(phone_.Tap(Row(3)));
  EXPECT_EQ(phone_.TextOf(kStatus), "You can choose at most 2 friends.");
  // The check mark object exists in unchecked rows too; the choice shows in whether its image is
  // enabled.
  const auto checked = [&](int i) {
    return phone_.Object(Row(i) + "/Box/Check")->GetComponent<engine::Image>()->enabled;
  };
  EXPECT_TRUE(checked(1) && checked(2));
  EXPECT_FALSE(checked(3));
  ASSERT_TRUE(phone_.Tap(kSend));
  ASSERT_TRUE(Until([&] { return result.has_value(); }));
  ASSERT_TRUE(result->ok()) << result->error;
  EXPECT_FALSE(phone_.Shown(kRequest));
  // The recipients' ids are joined by a comma without a space, Bo's before Cy's.
  EXPECT_EQ(result->resultDictionary["to"], bo + "," + cy);
  const std::string id = result->resultDictionary["request"];
  // Each recipient has a copy named by request id, underscore and user id: request 7 sent to user
  // 3 would be read as 7_3. Bo's own token fetches his.
  const cloud::test::Reply received = client_.Get("/social/graph/" + id + "_" + bo, tokens_["Bo"]);
  ASSERT_EQ(received.status, 200);
  EXPECT_EQ(received.Json()["data"], "invite");
  EXPECT_EQ(received.Json()["title"], "Invite & Get Coins");

  // Cancelled, nothing is sent; a logout closes an open dialog as cancelled.
  result.reset();
  OpenRequest(result);
  // A friend is chosen first, so that Cancel has a real selection to throw away.
  ASSERT_TRUE(phone_.Tap(Row(1)));
  ASSERT_TRUE(phone_.Tap(kCancel));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->cancelled);
  result.reset();
  OpenRequest(result);
  // The open dialog is answered before LogOut returns; there is no wait between this call and the
  // check.
  network().LogOut();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->cancelled);
  EXPECT_FALSE(phone_.Shown(kRequest));
  // Only the one request was sent.
  for (const char* name : {"Bo", "Cy"}) {
    const std::string page = client_.Get("/social/requests", tokens_[name]).body;
    const std::size_t first = page.find("request_ids=");
    ASSERT_NE(first, std::string::npos) << name;
    // Searching from first + 1 skips the match already found, so a hit here would mean a second
    // request.
    EXPECT_EQ(page.find("request_ids=", first + 1), std::string::npos) << name;
  }
  // Dee's row was tapped but over the limit, so nothing may have reached her.
  EXPECT_EQ(client_.Get("/social/requests", tokens_["Dee"]).body.find("request_ids="), std::string::npos);

  // Logged out, the dialog is refused on the next frame.
  result.reset();
  network().AppRequest(AppRequestContent{}, [&](const DialogResult& r) { result = r; });
  EXPECT_FALSE(result.has_value());
  ASSERT_TRUE(Until([&] { return result.has_value(); }));
  EXPECT_EQ(result->error, "not logged in to the social network");
}

TEST_F(SocialDialogs, TheShareDialogPostsOnPostAndAnswersNotPostedOnCancel) {
  LogIn("Ana");
  std::optional<DialogResult> result;
  const engine::social::ShareLinkContent content{"https://brevanta.example/play", "Tarnwick", "Download Now!",
                                                 "https://brevanta.example/images/share.png"};
  network().ShareLink(content, [&](const DialogResult& r) { result = r; });
  ASSERT_TRUE(Until([&] { return phone_.Shown(kShare); }));
  EXPECT_EQ(phone_.TextOf("Social Share/Card/Preview/Title"), "Tarnwick");
  EXPECT_EQ(phone_.TextOf("Social Share/Card/Preview/Link"), "https://brevanta.example/play");
  ASSERT_TRUE(phone_.Tap("Social Share/Card/Cancel"));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->cancelled);
  // A cancelled share also says outright that nothing was posted, besides setting the cancelled
  // flag.
  EXPECT_EQ(result->resultDictionary["posted"], false);

  // Without this reset the wait after Post would be satisfied by the cancelled result.
  result.reset();
  network().ShareLink(content, [&](const DialogResult& r) { result = r; });
  ASSERT_TRUE(Until([&] { return phone_.Shown(kShare); }));
  ASSERT_TRUE(phone_.Tap("Social Share/Card/Post"));
  ASSERT_TRUE(Until([&] { return result.has_value(); }));
  ASSERT_TRUE(result->ok()) << result->error;
  EXPECT_EQ(result->resultDictionary["posted"], true);
  const json feed = client_.Get("/social/graph/me/feed", network().CurrentAccessToken()->tokenString).Json();
  // Exactly one entry shows both that Post wrote to the feed and that the cancelled share before
  // it did not.
  ASSERT_EQ(feed["data"].size(), 1u) << feed;
  EXPECT_EQ(feed["data"][0]["description"], "Download Now!");
}

TEST(AppLinks, OnlyTheGamesOpenLinkIsRead) {
  // Each address is paired with the query expected back, or nullopt where the link must be
  // refused. Scheme and host match in either case. A space, semicolon, slash or line break in the
  // query refuses the whole link instead of being stripped, as do an empty query and one of 600
  // characters.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"brevanta://open?request_ids=123&ref=notif", "request_ids=123&ref=notif"},
      {"BREVANTA://OPEN?request_ids=1,2&ref=notif", "request_ids=1,2&ref=notif"},
      {"brevanta://open?request_ids=123", "request_ids=123"},
      {"brevanta://open?", std::nullopt},
      {"brevanta://other?request_ids=1&ref=notif", std::nullopt},
      {"https://brevanta.example/?request_ids=1&ref=notif", std::nullopt},
      {"brevanta://open?request_ids=1&ref=notif;rm -rf ~", std::nullopt},
      {"brevanta://open?request_ids=1\n&ref=notif", std::nullopt},
      {"brevanta://open?request_ids=1/../x&ref=notif", std::nullopt},
      {"brevanta://open?" + std::string(600, 'a'), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, query] : cases) {
    const auto link = engine::social::ParseAppLink(url);
    // Both sides are optionals, so a refused link equals nullopt and an accepted one is compared
    // by its text.
    EXPECT_EQ(link ? std::optional<std::string>(link->query) : std::nullopt, query) << url;
  }
}

}  // namespace
