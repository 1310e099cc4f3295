// The social network's client against a real brevanta-cloud on a loopback port: login state, the
// network's own refusal words, graph requests, and answers that outlive their login.
#include "platform/social_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../server/cloud_test_client.h"
#include "platform/engine.h"
#include "support/wait.h"

namespace {

using engine::social::GraphResult;
using engine::social::HttpMethod;
using engine::social::LoginResult;
using engine::social::SocialNetwork;

// Exercises login, logout and graph requests of SocialNetwork against a separately running
// service. Calls return at once and their answers come through callbacks while the device is
// ticked, so the LogIn and Graph helpers start a call, tick until it answers and hand back the
// result. The tests share no state, since each builds its own data folder, service and device.
// Init has to come before a login, as the last test shows by leaving it out.
class SocialNetworkTest : public ::testing::Test {
 protected:
  SocialNetworkTest()
      : dir_("brevanta-social-network"),
        service_(dir_.path() / "data"),
        network_(SocialNetwork::Ensure(device_)) {
    network_.Init("127.0.0.1:" + std::to_string(service_.port()), nullptr);
  }

  // Reports nothing when the time runs out, so callers check the awaited condition again
  // afterwards.
  template <class Done>
  void TickUntil(Done done) {
    support::WaitUntil(device_, done, support::WallTime(10));
  }

  LoginResult LogIn(const std::string& name, const std::string& password) {
    std::optional<LoginResult> result;
    network_.LogIn(name, password, [&](const LoginResult& r) { result = r; });
    // Callers may rely on the callback not running before LogIn returns, so an answer at this
    // point is a failure.
    EXPECT_FALSE(result.has_value()) << "answered inside the call";
    TickUntil([&] { return result.has_value(); });
    // On a timeout the caller gets a result whose error is "no answer", which fails its checks
    // with a readable message instead of reading an empty optional.
    return result.value_or(LoginResult{"no answer", false, std::nullopt});
  }

  // Takes a path with or without a leading slash; both "me?fields=first_name" and
  // "/999999/picture?redirect=false" reach the service.
  GraphResult Graph(const std::string& query) {
    std::optional<GraphResult> result;
    network_.API(query, HttpMethod::Get, [&](const GraphResult& r) { result = r; });
    TickUntil([&] { return result.has_value(); });
    return result.value_or(GraphResult{"no answer", false, {}, nullptr});
  }

  cloud::test::TempDir dir_;
  cloud::test::CloudProcess service_;
  // Declared before network_, which is a reference obtained from this device in the constructor's
  // initialiser list.
  engine::Device device_;
  SocialNetwork& network_;
};

TEST_F(SocialNetworkTest, ALoginIsTheDevicesUntilLogoutAndAWrongPasswordKeepsTheNetworksWords) {
  // Checked in the test body because a fatal gtest assertion cannot be used in a constructor; the
  // start log explains a service that did not come up.
  ASSERT_TRUE(service_.started()) << service_.startLog();
  EXPECT_FALSE(network_.IsLoggedIn());
  EXPECT_EQ(network_.UserId(), "");

  const LoginResult first = LogIn("Ada Lovelace", "pw");
  ASSERT_TRUE(first.ok()) << first.error;
  EXPECT_TRUE(network_.IsLoggedIn());
  EXPECT_EQ(network_.UserId(), first.accessToken->userId);
  EXPECT_FALSE(first.accessToken->tokenString.empty());

  // The same name with another password is refused in the network's words, and the login stays.
  const LoginResult wrong = LogIn("Ada Lovelace", "not it");
  EXPECT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error, "wrong name or password");
  // A refused login leaves the earlier one in place, so the user id is still that of the first
  // login.
  EXPECT_EQ(network_.UserId(), first.accessToken->userId);

  // A second login with the right password is the same account.
  const LoginResult again = LogIn("Ada Lovelace", "pw");
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(again.accessToken->userId, first.accessToken->userId);

  network_.LogOut();
  EXPECT_FALSE(network_.IsLoggedIn());
  EXPECT_EQ(network_.UserId(), "");
  EXPECT_FALSE(network_.CurrentAccessToken().has_value());

  // The network has ended the token too: a copy of it no longer logs anyone in.
  const cloud::test::CloudClient http(service_.port());
  // The token is taken from the login result, because the network's own copy is already gone after
  // LogOut.
  const std::string copy = again.accessToken->tokenString;
  // Logout clears the local state at once, but the service learns of it later, so this keeps
  // asking while the device ticks until the token is refused with 401.
  TickUntil([&] { return http.Get("/social/graph/me", copy).status == 401; });
  EXPECT_EQ(http.Get("/social/graph/me", copy).status, 401);
}

TEST_F(SocialNetworkTest, GraphRequestsAnswerForTheLoggedInPlayerAndRefuseWhatIsNotAGraphPath) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  // Before any login a valid path is refused too, with the login as the reason.
  EXPECT_EQ(Graph("me?fields=first_name").error, "not logged in to the social network");

  const LoginResult login = LogIn("Ada Lovelace", "pw");
  ASSERT_TRUE(login.ok()) << login.error;
  const GraphResult me = Graph("me?fields=first_name");
  ASSERT_TRUE(me.ok()) << me.error;
  // The first name is the first word of the login name: "Ada Lovelace" gives "Ada".
  EXPECT_EQ(me.resultDictionary["first_name"], "Ada");

  // With redirect=false the answer is JSON holding the picture's address under data.url, which the
  // test can inspect.
  const GraphResult picture =
      Graph("/" + login.accessToken->userId + "/picture?type=square&width=100&height=100&redirect=false");
  ASSERT_TRUE(picture.ok()) << picture.error;
  const std::string url = picture.resultDictionary["data"]["url"];
  EXPECT_NE(url.find("/social/pictures/" + login.accessToken->userId), std::string::npos) << url;

  // A user id read from a listing is outside input: nothing it holds may leave the graph.
  for (const char* bad : {"/../identity/unlink", "/1/../../functions/x", "/a b/picture", "", "/",
                          "/1//picture", "/1/picture?x=1#frag", "/1/pic\nture"}) {
    // Covers parent folders, a space, an empty path, a bare slash, an empty segment, a fragment
    // and a line break. The player is logged in here, so the path itself is what gets refused.
    EXPECT_EQ(Graph(bad).error, "not a graph path") << bad;
  }
  // The network's own refusal: an unknown user's picture.
  const GraphResult unknown = Graph("/999999/picture?redirect=false");
  // This path is well formed and passes the path check, so the error text is the service's answer
  // about the user.
  EXPECT_EQ(unknown.error, "unknown user");
}

TEST_F(SocialNetworkTest, AnAnswerThatArrivesAfterALogoutIsCancelledAndChangesNothing) {
  ASSERT_TRUE(service_.started()) << service_.startLog();
  ASSERT_TRUE(LogIn("Bo", "pw").ok());

  std::optional<GraphResult> name;
  network_.API("me?fields=first_name", HttpMethod::Get, [&](const GraphResult& r) { name = r; });
  std::optional<LoginResult> overtaken;
  network_.LogIn("Cy", "pw", [&](const LoginResult& r) { overtaken = r; });
  // Nothing ticks the device between the two calls and this logout, so both are still unanswered
  // when it happens. Bo's request and Cy's login must each still get their callback, marked
  // cancelled.
  network_.LogOut();
  TickUntil([&] { return name.has_value() && overtaken.has_value(); });

  ASSERT_TRUE(name && overtaken);
  EXPECT_TRUE(name->cancelled);
  EXPECT_TRUE(overtaken->cancelled);
  EXPECT_FALSE(overtaken->accessToken.has_value());
  // Had Cy's late answer been applied, the device would be logged in again after the player logged
  // out.
  EXPECT_FALSE(network_.IsLoggedIn());
}

TEST(SocialNetworkUninitialised, ALoginBeforeInitIsRefusedOnTheNextFrame) {
  engine::Device device;
  SocialNetwork& network = SocialNetwork::Ensure(device);
  // Asking twice for the same device yields one object, so separate parts of a program share its
  // login.
  EXPECT_EQ(&network, &SocialNetwork::Ensure(device));
  std::optional<LoginResult> result;
  network.LogIn("Ada", "pw", [&](const LoginResult& r) { result = r; });
  // Even a refusal that needs no service waits for a later frame, so callers see the same order of
  // events as with a real answer.
  EXPECT_FALSE(result.has_value());
  support::WaitUntil(
      device, [&] { return result.has_value(); }, support::WallTime(5));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->error, "the social network is not initialised");
  EXPECT_FALSE(network.IsLoggedIn());
}

}  // namespace
