// Invitations, shares and incoming requests as players meet them: the real menu scene, taps on its invite
// panel and on the social network's own dialogs, against a brevanta-cloud on a loopback port; and a
// second player opened with a request's link who lands in the creator's private room (the room service
// in process, both devices on one clock).
#include <gtest/gtest.h>

#include <optional>

#include "../server/cloud_test_client.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "platform/multiplayer.h"
#include "platform/social_network.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "scenes/menu_scene.h"
#include "scenes/menu_screen.h"
#include "scenes/soccer_gameplay_scene.h"
#include "social/social_login.h"
#include "support/game_device.h"
#include "support/harness.h"

namespace {

namespace profile = core::profile;
namespace menu = scenes::menu_screen;
using nlohmann::json;

constexpr const char* kFriend1 = "Social Request/Card/Friends/Friend 1";
constexpr const char* kFriend2 = "Social Request/Card/Friends/Friend 2";
constexpr const char* kSend = "Social Request/Card/Send";
constexpr const char* kCancel = "Social Request/Card/Cancel";
constexpr const char* kPost = "Social Share/Card/Post";
constexpr const char* kShareCancel = "Social Share/Card/Cancel";

class Backend {
 public:
  Backend()
      : dir_("brevanta-invitations"),
        service_(dir_.path() / "data", 1'800'000'000),
        client_(service_.port()) {}
  int port() const { return service_.port(); }
  cloud::test::CloudClient& client() { return client_; }
  // A player of the network who never opens the game.
  std::pair<std::string, std::string> Account(const std::string& name) {
    const json login = client_.Post("/social/login", json{{"name", name}, {"password", "pw"}}.dump()).Json();
    return {login["user_id"], login["access_token"]};
  }

 private:
  cloud::test::TempDir dir_;
  cloud::test::CloudInProcess service_;
  cloud::test::CloudClient client_;
};

// Sets a device up as a returning player's game on `backend`, logs it in as `name` and brings the menu
// up; false when the login failed.
bool LogInAtMenu(engine::Device& device, const std::function<bool(const std::function<bool()>&)>& until,
                 int cloudPort, const std::string& name) {
  profile::SetString(device.prefs(), profile::CLOUD_SERVER, "127.0.0.1:" + std::to_string(cloudPort));
  profile::SetReturningPlayer(device.prefs(), name);
  profile::SetInt(device.prefs(), profile::SHOW_HELP, 0);
  device.LoadScene(scenes::kMenuScene);
  std::optional<social::SocialLoginOutcome> outcome;
  social::LogIn(device, name, "pw", [&](const social::SocialLoginOutcome& o) { outcome = o; });
  return until([&] { return outcome.has_value(); }) && outcome->ok();
}

class Invitations : public ::testing::Test {
 protected:
  Invitations() {
    EXPECT_TRUE(LogInAtMenu(
        phone_.device, [this](const std::function<bool()>& done) { return Until(done); }, backend_.port(),
        "Ana"));
    profile::SetInt(phone_.device.prefs(), profile::COINS, 5000);
    profile::SetInt(phone_.device.prefs(), profile::XP, 0);
    // The menu again, now with the login: the cloud copy comes down, the balance shows.
    phone_.Load(scenes::kMenuScene, 2);
    EXPECT_TRUE(Idle());
  }
  bool Until(const std::function<bool()>& done) { return phone_.WaitUntil(done, support::WallTime(30)); }
  bool Idle() {
    auto& web = engine::web::WebClient::Ensure(phone_.device);
    for (int quiet = 0; quiet < 5;) {
      if (!Until([&] { return web.pending() == 0; })) return false;
      phone_.device.Tick(1.0 / 60);
      quiet = web.pending() == 0 ? quiet + 1 : 0;
    }
    return true;
  }
  engine::social::SocialNetwork& network() { return engine::social::SocialNetwork::Ensure(phone_.device); }
  std::string Befriend(const std::string& name) {
    const auto [id, token] = backend_.Account(name);
    EXPECT_EQ(
        backend_.client()
            .Post("/social/friends", json{{"name", name}}.dump(), network().CurrentAccessToken()->tokenString)
            .status,
        200);
    return id;
  }
  int Coins() { return profile::GetInt(phone_.device.prefs(), profile::COINS); }
  int Xp() { return profile::GetInt(phone_.device.prefs(), profile::XP); }
  void OpenInvitePanel() {
    ASSERT_TRUE(phone_.Tap(menu::kInvite));
    ASSERT_TRUE(phone_.Shown(menu::kInvitePanel));
  }

  Backend backend_;
  support::GameDevice phone_;
};

TEST_F(Invitations, InvitingTwoFriendsPays4000CoinsAnd30XpOnceAndShowsTheReward) {
  const std::string bo = Befriend("Bo"), cy = Befriend("Cy");
  OpenInvitePanel();
  EXPECT_EQ(phone_.TextOf("Menu/Invite Panel/Card/Invite/XP"), "30 XP");
  ASSERT_TRUE(phone_.Tap(menu::kInviteFriends));
  ASSERT_TRUE(Until([&] { return phone_.Shown("Social Request"); }));
  ASSERT_TRUE(phone_.Tap(kFriend1));
  ASSERT_TRUE(phone_.Tap(kFriend2));
  ASSERT_TRUE(phone_.Tap(kSend));
  ASSERT_TRUE(Until([&] { return phone_.Shown(menu::kRewardPanel); }));
  EXPECT_EQ(phone_.TextOf(menu::kRewardMessage), "You have received 4000 coins.");
  EXPECT_EQ(Coins(), 9000);
  EXPECT_EQ(Xp(), 30);
  EXPECT_EQ(phone_.TextOf(menu::kCoinsText), "9000");
  ASSERT_TRUE(Idle());
  // Both friends hold the request, whose data marks a plain invitation.
  for (const auto& [name, id] : {std::pair{"Bo", bo}, std::pair{"Cy", cy}}) {
    const auto [same, token] = backend_.Account(name);
    EXPECT_NE(backend_.client().Get("/social/requests", token).body.find("request_ids="), std::string::npos)
        << name;
  }
  ASSERT_TRUE(phone_.Tap(menu::kRewardOk));

  // One friend chosen pays for one; a cancelled dialog pays nothing.
  ASSERT_TRUE(phone_.Shown(menu::kInvitePanel));
  ASSERT_TRUE(phone_.Tap(menu::kInviteFriends));
  ASSERT_TRUE(Until([&] { return phone_.Shown("Social Request"); }));
  ASSERT_TRUE(phone_.Tap(kFriend1));
  ASSERT_TRUE(phone_.Tap(kSend));
  ASSERT_TRUE(Until([&] { return phone_.Shown(menu::kRewardPanel); }));
  EXPECT_EQ(phone_.TextOf(menu::kRewardMessage), "You have received 2000 coins.");
  EXPECT_EQ(Coins(), 11000);
  EXPECT_EQ(Xp(), 60);
  ASSERT_TRUE(phone_.Tap(menu::kRewardOk));
  ASSERT_TRUE(phone_.Tap(menu::kInviteFriends));
  ASSERT_TRUE(Until([&] { return phone_.Shown("Social Request"); }));
  ASSERT_TRUE(phone_.Tap(kFriend1));
  ASSERT_TRUE(phone_.Tap(kCancel));
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(phone_.Shown(menu::kRewardPanel));
  EXPECT_EQ(Coins(), 11000);
  EXPECT_EQ(Xp(), 60);
}

TEST_F(Invitations, ARefusedInvitationOrAnUnpostedSharePaysNothingAndAPostedSharePays500And30Xp) {
  Befriend("Bo");
  OpenInvitePanel();
  // The network ends the login's token behind the game's back: the friends cannot be read.
  ASSERT_EQ(
      backend_.client().Post("/social/logout", "{}", network().CurrentAccessToken()->tokenString).status,
      200);
  ASSERT_TRUE(phone_.Tap(menu::kInviteFriends));
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(phone_.Shown("Social Request"));
  EXPECT_FALSE(phone_.Shown(menu::kRewardPanel));
  EXPECT_EQ(Coins(), 5000);
  EXPECT_EQ(Xp(), 0);

  // Logged in again, a share closed unposted pays nothing, a posted one 500 coins and the XP.
  ASSERT_TRUE(LogInAtMenu(
      phone_.device, [this](const std::function<bool()>& done) { return Until(done); }, backend_.port(),
      "Ana"));
  phone_.Load(scenes::kMenuScene, 2);
  ASSERT_TRUE(Idle());
  // The cloud copy's XP came down with the login.
  const int xp = Xp();
  OpenInvitePanel();
  ASSERT_TRUE(phone_.Tap(menu::kShareGame));
  ASSERT_TRUE(Until([&] { return phone_.Shown("Social Share"); }));
  EXPECT_EQ(phone_.TextOf("Social Share/Card/Preview/Title"), "Tarnwick");
  EXPECT_EQ(phone_.TextOf("Social Share/Card/Preview/Description"), "Download Now!");
  ASSERT_TRUE(phone_.Tap(kShareCancel));
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(phone_.Shown(menu::kRewardPanel));
  EXPECT_EQ(Coins(), 5000);
  ASSERT_TRUE(phone_.Tap(menu::kShareGame));
  ASSERT_TRUE(Until([&] { return phone_.Shown("Social Share"); }));
  ASSERT_TRUE(phone_.Tap(kPost));
  ASSERT_TRUE(Until([&] { return phone_.Shown(menu::kRewardPanel); }));
  EXPECT_EQ(phone_.TextOf(menu::kRewardMessage), "You have received 500 coins.");
  EXPECT_EQ(Coins(), 5500);
  EXPECT_EQ(Xp(), xp + 30);
  const json feed =
      backend_.client().Get("/social/graph/me/feed", network().CurrentAccessToken()->tokenString).Json();
  ASSERT_EQ(feed["data"].size(), 1u);
  EXPECT_EQ(feed["data"][0]["link"], "https://brevanta.example/play");
}

// Two players on one clock with the room service in process: Ana creates a private room, the network
// carries its code to Bo in a request, and Bo's game, opened with the request's link, takes him in.
class IncomingRequests : public ::testing::Test {
 protected:
  static constexpr int kAna = 0;
  static constexpr int kBo = 1;

  IncomingRequests() {
    support::HarnessOptions options;
    options.setUpDevice = [](engine::Device& device, int) { support::SetUpGame(device); };
    harness_ = std::make_unique<support::Harness>(2, options);
    for (const auto& [i, name] : {std::pair{kAna, "Ana"}, std::pair{kBo, "Bo"}}) {
      EXPECT_TRUE(LogInAtMenu(
          D(i), [this](const std::function<bool()>& done) { return Until(done); }, backend_.port(), name));
    }
    EXPECT_EQ(backend_.client().Post("/social/friends", json{{"name", "Bo"}}.dump(), Token(kAna)).status,
              200);
  }
  engine::Device& D(int i) { return harness_->device(i); }
  bool Until(const std::function<bool()>& done) {
    return support::WaitUntil(*harness_, done, support::WallTime(30));
  }
  std::string Token(int i) {
    return engine::social::SocialNetwork::Ensure(D(i)).CurrentAccessToken()->tokenString;
  }
  std::string UserId(int i) { return engine::social::SocialNetwork::Ensure(D(i)).UserId(); }
  bool Shown(int i, std::string_view path) { return support::Shown(D(i), path); }
  // A request from Ana to Bo carrying `data`, as the match's share of its code sends one.
  std::string Request(const std::string& data) {
    const cloud::test::Reply sent = backend_.client().Post(
        "/social/apprequests",
        json{{"message", "Join my match"}, {"to", {UserId(kBo)}}, {"data", data}}.dump(), Token(kAna));
    EXPECT_EQ(sent.status, 200) << sent.body;
    return sent.Json().value("request", "");
  }
  // Bo's game opened with `link`: the address handed over at start, then the menu.
  void OpenBoWith(const std::string& link) {
    engine::social::SocialNetwork::Ensure(D(kBo)).SetAppLink(link);
    D(kBo).LoadScene(scenes::kMenuScene);
    harness_->Advance(0.1);
    Until([&] { return engine::web::WebClient::Ensure(D(kBo)).pending() == 0; });
    harness_->Advance(0.5);
    Until([&] { return engine::web::WebClient::Ensure(D(kBo)).pending() == 0; });
    harness_->Advance(0.1);
  }
  bool Held(const std::string& id) {
    return backend_.client().Get("/social/graph/" + id + "_" + UserId(kBo), Token(kBo)).status == 200;
  }

  Backend backend_;
  std::unique_ptr<support::Harness> harness_;
};

TEST_F(IncomingRequests, ARequestCarryingAPrivateCodeTakesTheSecondPlayerIntoTheCreatorsRoomOnce) {
  // Ana creates a private room from her menu.
  ASSERT_TRUE(support::Tap(*harness_, kAna, menu::kPlayWithFriends));
  ASSERT_TRUE(support::Tap(*harness_, kAna, menu::kCreateRoom));
  ASSERT_TRUE(Until([&] { return harness_->client(kAna).inRoom(); }));
  const std::string code = harness_->client(kAna).currentRoom()->name();
  const std::string id = Request(code);

  OpenBoWith("brevanta://open?request_ids=" + id + "&ref=notif");
  ASSERT_TRUE(Until([&] { return Shown(kBo, menu::kRoomCodePanel); }));
  EXPECT_EQ(support::TextAt(D(kBo), menu::kRoomCodeField), code);
  EXPECT_TRUE(Until([&] { return !Held(id); })) << "the request acts once";
  EXPECT_TRUE(harness_->Logged(kBo, "Req Result:"));
  ASSERT_TRUE(support::Tap(*harness_, kBo, menu::kRoomCodeJoin));
  ASSERT_TRUE(Until([&] {
    const auto* ana = harness_->client(kAna).currentRoom();
    const auto* bo = harness_->client(kBo).currentRoom();
    return ana && bo && ana->name() == bo->name() && ana->playerCount() == 2;
  }));
}

TEST_F(IncomingRequests, AnInviteRequestIsDeletedAndOpensNothingAndOtherLinksAreIgnored) {
  const std::string invite = Request("invite");
  OpenBoWith("brevanta://open?request_ids=" + invite + "&ref=notif");
  EXPECT_TRUE(Until([&] { return !Held(invite); }));
  EXPECT_FALSE(Shown(kBo, menu::kRoomCodePanel));

  // A link without "&ref=" reads nothing, and a request already acted on is not acted on again.
  const std::string code = Request("4321");
  OpenBoWith("brevanta://open?request_ids=" + code);
  EXPECT_FALSE(Shown(kBo, menu::kRoomCodePanel));
  EXPECT_TRUE(Held(code));
  OpenBoWith("brevanta://open?request_ids=" + invite + "&ref=notif");
  EXPECT_FALSE(Shown(kBo, menu::kRoomCodePanel));
  EXPECT_TRUE(harness_->Logged(kBo, "Eror in request"));

  // Another account's request: Ana's game opened with Bo's link reads nothing of it.
  engine::social::SocialNetwork::Ensure(D(kAna)).SetAppLink("brevanta://open?request_ids=" + code +
                                                            "&ref=notif");
  D(kAna).LoadScene(scenes::kMenuScene);
  harness_->Advance(0.5);
  Until([&] { return engine::web::WebClient::Ensure(D(kAna)).pending() == 0; });
  harness_->Advance(0.2);
  EXPECT_FALSE(Shown(kAna, menu::kRoomCodePanel));
  EXPECT_TRUE(Held(code));

  // Only the game's own link form is kept.
  engine::social::SocialNetwork::Ensure(D(kBo)).SetAppLink("https://evil.example/?request_ids=" + code +
                                                           "&ref=notif");
  EXPECT_FALSE(engine::social::SocialNetwork::Ensure(D(kBo)).GetAppLink().has_value());
  EXPECT_TRUE(harness_->Logged(kBo, "ignored the address that opened the game"));
}

}  // namespace
