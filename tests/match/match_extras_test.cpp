// The match's extras between two devices in the in-memory room service, on the real scenes, tapped as
// players tap: the chat and its bubbles, the goal freeze and its field, the end card's offer and the quit
// dialog. A device that sends what the game never would (markup, control characters, a call naming the
// other player) is played by a test that speaks on that device's own network view.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/scripted_player.h"
#include "app/soccer_scripted_player.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/chat_line.h"
#include "match/goal_freeze.h"
#include "match/match_chat.h"
#include "match/match_end_panel.h"
#include "match/soccer_game_manager.h"
#include "platform/app.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/ui.h"
#include "scenes/match_screen.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"
#include "support/harness.h"
#include "support/touch.h"

namespace match::testing {
namespace {

using core::LevelManager;
namespace screen = scenes::match_screen;

constexpr int kFirst = 0;   // waits in the room: its master
constexpr int kSecond = 1;  // joins

// Each test overrides only what it cares about with designated initializers; left alone, it gives
// a random match for a stake of 250 in which the first player kicks off.
struct MatchSetup {
  LevelManager::GameMode mode = LevelManager::GameMode::MULTIPLAYER;
  int stake = LevelManager::BET_250;
  // Compared with a draw of 0 or 1 in StartMatch, whose seed search has no other way out, so any
  // other value here would keep it looping.
  int kicker = 0;  // 0: the first player kicks off
};

// The two devices live as long as the suite, not one test, so what a test leaves behind (an open
// panel, a joined room, a spent coin) is still there when the next begins. StartMatch therefore
// leaves the rooms, rewrites the profile values and loads the scene again before a test relies on
// any of them.
class MatchExtras : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    support::HarnessOptions options;
    options.setUpDevice = [](engine::Device& device, int) {
      // Adverts are switched on because the end card's offer plays a rewarded video, which one
      // test watches to its end.
      support::SetUpGame(device, {.adverts = true});
      device.LoadScene("menu");
    };
    harness_ = std::make_unique<support::Harness>(2, options);
    harness_->Advance(0.2);
  }
  static void TearDownTestSuite() {
    // The scripted players were built on the harness's fleet, so they go before the harness that
    // owns it.
    players_.reset();
    harness_.reset();
  }

  static support::Harness& h() { return *harness_; }
  static engine::Device& D(int i) { return h().device(i); }
  // Dereferences whatever the device's instance is, so it may be called only once the match scene
  // is loaded there; the same holds for reading the room's name in Open, which needs the first
  // device to be in a room.
  static SoccerGameManager& C(int i) { return *SoccerGameManager::Instance.GetFor(D(i)); }
  static LevelManager& Settings(int i) { return *LevelManager::instance.GetFor(D(i)); }
  static int Actor(int i) { return h().client(i).localPlayer().actorNumber(); }
  static int Coins(int i) { return core::profile::GetInt(D(i).prefs(), core::profile::COINS); }
  static bool Shown(int i, std::string_view path) { return support::Shown(D(i), path); }
  static std::string Text(int i, std::string_view path) { return support::TextAt(D(i), path); }
  static bool Tap(int i, std::string_view path, int frames = 3) { return support::Tap(h(), i, path, frames); }
  static bool Tappable(int i, std::string_view path) { return support::Tappable(D(i), path); }
  static void Back(int i) {
    // The key is only queued here; the tenth of a second that follows gives the device the frames
    // in which to act on it.
    D(i).input().InjectKey(engine::Key::kEscape);
    h().Advance(0.1);
  }

  // Opens the match scene on device `i` for `setup` (a private room's friend joins the first's code).
  static void Open(int i, const MatchSetup& setup) {
    // Mode, stake and room name are all written before the scene is loaded, so the match opens
    // with them in place. For a private room the second device's mode is then replaced: the first
    // creates, the second joins by the name of the first's room.
    Settings(i).gameMode = setup.mode;
    Settings(i).gameBet = setup.stake;
    if (setup.mode == LevelManager::GameMode::CREATE_ROOM && i == kSecond) {
      Settings(i).gameMode = LevelManager::GameMode::JOIN_ROOM;
      Settings(i).roomName = h().client(kFirst).currentRoom()->name();
    }
    D(i).LoadScene(scenes::kSoccerGameplayScene);
  }
  // Clears away the match of the test before. Leaving takes time, so it waits until both clients
  // rest in one of two states: disconnected, or connected but in no room. Opening a new match
  // while a client was still on its way out would mix the two.
  static void LeaveRooms() {
    for (int i : {kFirst, kSecond}) {
      if (h().client(i).inRoom()) h().client(i).LeaveRoom(/*becomeInactive=*/false);
    }
    ASSERT_TRUE(h().AdvanceUntil([] {
      for (int i : {kFirst, kSecond}) {
        const engine::net::ClientState state = h().client(i).state();
        if (state != engine::net::ClientState::kDisconnected &&
            state != engine::net::ClientState::kConnectedToMaster)
          return false;
      }
      return true;
    }));
    h().Advance(0.1);
  }
  // Brings both devices into a running match, in a fixed order: leave old rooms, reset the
  // profiles, let the first device enter its room, choose the kick-off, then let the second join.
  // On return both controllers have started and hold the same number of pucks.
  static void StartMatch(const MatchSetup& setup = {}) {
    LeaveRooms();
    for (int i : {kFirst, kSecond}) {
      // The amounts are the base of the numbers the tests expect: 50000 coins less the stake, and
      // a freeze count that goes from 20 to 19. The 100 for the double-coins day is more than one
      // away from any day of a month, so the offer is not resting unless a test writes a nearer
      // day.
      core::profile::SetReturningPlayer(D(i).prefs(), i == kFirst ? "Ada" : "Bo");
      core::profile::SetInt(D(i).prefs(), core::profile::COINS, 50000);
      core::profile::SetInt(D(i).prefs(), core::profile::FREEZE, 20);
      core::profile::SetInt(D(i).prefs(), core::profile::DOUBLE_COIN, 100);
    }
    // The counter runs on across tests and suites, so the first device opens each match from a
    // different seed: 7919 for the first, 15838 for the second.
    D(kFirst).random().Reseed(++matches_ * 7919u);
    Open(kFirst, setup);
    // The second device must not open before this holds: a friend needs the name of the room, and
    // the first has to be in it already to be its master.
    ASSERT_TRUE(h().AdvanceUntil([] { return h().client(kFirst).inRoom(); }));
    // The first device's next draw of {0, 1} is the kick-off.
    for (std::uint64_t seed = 1;; ++seed) {
      // Tries seeds 1, 2, 3 and so on in a throwaway generator until one draws the wanted kicker
      // first, then gives that seed to the device. It is done this late because draws made while
      // entering the room would use up the sequence, and it relies on the device drawing nothing
      // else before the kick-off.
      if (engine::Random(seed).Range(0, 2) == setup.kicker) {
        D(kFirst).random().Reseed(seed);
        break;
      }
    }
    Open(kSecond, setup);
    ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).IsGameStarted && C(kSecond).IsGameStarted; }));
    // The start flags alone do not promise that the second device has all its pucks. Tests index
    // the list on both devices and take its last entry as the ball, so a list still filling would
    // hand them the wrong body.
    ASSERT_TRUE(h().AdvanceUntil([] { return C(kSecond).pucks.size() == C(kFirst).pucks.size(); }));
    players_ = std::make_unique<app::SoccerScriptedMatch>(h().fleet());
  }
  static app::SoccerScriptedMatch& Players() { return *players_; }

  // Device `i` sends "ShowMessage" itself, with arguments of its own choosing.
  static void SendRaw(int i, const std::string& message, int claimedSender) {
    // Code called straight from a test, outside a device's tick, needs to be told which device it
    // runs as. The call goes past the chat panel and whatever the panel does to a line, and
    // reaches the sender's own device as well, since the target is all.
    engine::DeviceScope scope(D(i));
    auto* view = C(i).gameObject().GetComponent<engine::net::NetworkView>();
    ASSERT_TRUE(view->Rpc("ShowMessage", engine::net::RpcTarget::kAll, message, claimedSender));
  }

  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<support::Harness> harness_;
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<app::SoccerScriptedMatch> players_;
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::uint64_t matches_ = 0;
};

// ------------------------------------------------------------------------------------------------ chat

TEST_F(MatchExtras, AReadyLineShowsInTheSendersLeftBubbleAndTheOthersRightOneAndRandomMatchesHaveNoFreeBox) {
  // One match carries the whole test, and each step starts from the panel the step before left:
  // closed by a ready line, opened for the hidden box, closed by the back key, then opened again
  // and kept open over the pitch.
  StartMatch();
  for (int i : {kFirst, kSecond})
    EXPECT_TRUE(Shown(i, screen::kChat)) << "the chat control comes with the match";
  ASSERT_TRUE(Tap(kSecond, screen::kChat));
  EXPECT_TRUE(Shown(kSecond, screen::kChatPanel));
  EXPECT_FALSE(Shown(kSecond, screen::kChatMessage)) << "a random match offers only the ready lines";
  EXPECT_FALSE(Shown(kSecond, screen::kChatSend));
  // Read before the tap, because choosing the line closes the panel; the same text is then
  // expected in both bubbles.
  const std::string line = Text(kSecond, screen::kChatLine1Label);
  ASSERT_FALSE(line.empty());
  ASSERT_TRUE(Tap(kSecond, screen::kChatLine1));
  EXPECT_FALSE(Shown(kSecond, screen::kChatPanel));
  h().Advance(0.2);
  EXPECT_TRUE(Shown(kSecond, screen::kLeftBubble));
  EXPECT_EQ(Text(kSecond, screen::kLeftBubbleText), line);
  EXPECT_FALSE(Shown(kSecond, screen::kRightBubble));
  EXPECT_TRUE(Shown(kFirst, screen::kRightBubble));
  EXPECT_EQ(Text(kFirst, screen::kRightBubbleText), line);
  EXPECT_FALSE(Shown(kFirst, screen::kLeftBubble));
  // The bubble goes again after a few seconds.
  h().Advance(4);
  EXPECT_FALSE(Shown(kFirst, screen::kRightBubble));

  // A line typed into the hidden box is not sent either, however it gets there.
  ASSERT_TRUE(Tap(kFirst, screen::kChat));
  {
    engine::DeviceScope scope(D(kFirst));
    // The box is hidden and cannot be tapped, so the text is set on the component and the send
    // method is called directly. That shows the refusal lies in sending itself, not merely in the
    // missing button.
    auto* box = support::ObjectAt(D(kFirst), screen::kChatMessage)->GetComponent<engine::InputField>();
    box->SetText("free words");
    C(kFirst).gameObject().GetComponent<MatchChat>()->sendChatMessage();
  }
  h().Advance(0.5);
  EXPECT_FALSE(Shown(kSecond, screen::kRightBubble));
  EXPECT_FALSE(Shown(kFirst, screen::kLeftBubble));
  // The back key closes the panel.
  Back(kFirst);
  EXPECT_FALSE(Shown(kFirst, screen::kChatPanel));
  // One press does one thing: the press that closes the chat must not open the quit dialog too.
  EXPECT_FALSE(Shown(kFirst, screen::kQuitPanel));
  // A scene that allows custom messages offers the box in random matches too.
  C(kFirst).gameObject().GetComponent<MatchChat>()->showCustomMessages = true;
  ASSERT_TRUE(Tap(kFirst, screen::kChat));
  EXPECT_TRUE(Shown(kFirst, screen::kChatMessage));
  EXPECT_TRUE(Shown(kFirst, screen::kChatSend));

  // While the panel is open over the pitch, a pull on one's own disc under it shoots nothing.
  ASSERT_EQ(Players().WaitForTurn(15), kFirst);
  // A copy of the resting position. It serves as the start of both pulls and as the value the disc
  // must still have after the first one, compared exactly because a disc that was not shot does
  // not move at all.
  const glm::vec3 disc = C(kFirst).pucks[3].body->transform().position();
  // True means the gesture was carried out, not that it shot: here it has to succeed while the
  // strike flag stays false.
  ASSERT_TRUE(app::PullAndRelease(h().fleet(), kFirst, disc, disc - glm::vec3(0, 0, 1.5f)));
  h().Advance(0.5);
  EXPECT_FALSE(C(kFirst).isPlayerStriked);
  EXPECT_EQ(C(kFirst).pucks[3].body->transform().position(), disc);
  // Closed, the same pull shoots.
  ASSERT_TRUE(Tap(kFirst, screen::kChatClose));
  ASSERT_TRUE(app::PullAndRelease(h().fleet(), kFirst, disc, disc - glm::vec3(0, 0, 1.5f)));
  EXPECT_TRUE(C(kFirst).isPlayerStriked);
}

TEST_F(MatchExtras, APrivateMatchOffersTheFreeBoxAndAnEmptyLineIsNotSent) {
  StartMatch({.mode = LevelManager::GameMode::CREATE_ROOM});
  ASSERT_TRUE(Tap(kFirst, screen::kChat));
  ASSERT_TRUE(Shown(kFirst, screen::kChatMessage));
  // Nothing typed: SEND leaves the panel open and sends nothing.
  ASSERT_TRUE(Tap(kFirst, screen::kChatSend));
  h().Advance(0.3);
  EXPECT_TRUE(Shown(kFirst, screen::kChatPanel));
  EXPECT_FALSE(Shown(kFirst, screen::kLeftBubble));
  EXPECT_FALSE(Shown(kSecond, screen::kRightBubble));
  // Typed, through the box's focus and the keyboard's text.
  ASSERT_TRUE(Tap(kFirst, screen::kChatMessage));
  // Injected text goes to the field that has the focus, so the tap on the box has to come first.
  D(kFirst).input().InjectText("see you at the far post");
  h().Advance(0.1);
  ASSERT_TRUE(Tap(kFirst, screen::kChatSend));
  h().Advance(0.3);
  EXPECT_FALSE(Shown(kFirst, screen::kChatPanel));
  EXPECT_EQ(Text(kFirst, screen::kLeftBubbleText), "see you at the far post");
  EXPECT_EQ(Text(kSecond, screen::kRightBubbleText), "see you at the far post");
  // The panel is closed by now, so the box is looked up as an object, which works for hidden ones,
  // instead of being read as something shown.
  auto* box = support::ObjectAt(D(kFirst), screen::kChatMessage)->GetComponent<engine::InputField>();
  EXPECT_EQ(box->text(), "") << "the box is emptied";
}

TEST_F(MatchExtras, WhatTheOtherDeviceSendsShowsAsPlainTextUnderItsRealSender) {
  StartMatch();
  // Markup and control characters, far past a bubble's length, claiming to come from the receiver.
  const std::string hostile = "<color=#ff0000ff>YOU</color>\n\x1b[2J<b>" + std::string(200, 'x');
  // The claimed sender is the receiver itself. If the receiver believed the argument, the line
  // would appear in its left bubble, as its own words.
  SendRaw(kSecond, hostile, Actor(kFirst));
  h().Advance(0.3);
  const std::string shown = PlainChatLine(hostile);
  // The 28 characters are 17 for the opening tag, 3 for YOU and 8 for the closing tag. After them
  // the newline and the escape character are dropped while "[2J<b>" and the 200 letters stay,
  // which is 234 characters before the cut. All are single bytes, so the size in bytes below
  // equals the number of characters.
  EXPECT_EQ(shown.substr(0, 28), "<color=#ff0000ff>YOU</color>") << "markup is shown as typed";
  EXPECT_EQ(shown.size(), MAX_CHAT_CHARACTERS);
  EXPECT_TRUE(Shown(kFirst, screen::kRightBubble)) << "the sender is the one the service stamped";
  EXPECT_FALSE(Shown(kFirst, screen::kLeftBubble));
  EXPECT_EQ(Text(kFirst, screen::kRightBubbleText), shown);
  const auto* bubble = support::ObjectAt(D(kFirst), screen::kRightBubbleText)->GetComponent<engine::Text>();
  EXPECT_FALSE(bubble->supportRichText);
  // The stored text and the text as drawn are compared separately, since markup that was
  // interpreted would change only the second.
  EXPECT_EQ(bubble->displayedText(), shown) << "no markup is read out of it";
  EXPECT_TRUE(Shown(kSecond, screen::kLeftBubble)) << "and its own device shows it as its own";
  EXPECT_EQ(Text(kSecond, screen::kLeftBubbleText), shown);
}

// ---------------------------------------------------------------------------------------------- freeze

struct FreezeCase {
  const char* name;
  bool freeze;
};

// As a suite of its own it runs the inherited suite setup again, so it gets fresh devices, while
// the match counter goes on from where it was.
class FrozenGoal : public MatchExtras, public ::testing::WithParamInterface<FreezeCase> {
 protected:
  static constexpr std::size_t kAttacker = 4;  // a disc of the first player
};

TEST_P(FrozenGoal, AFreezeDuringTheOpponentsTurnStopsItsShotAtTheGoalAndBreaksWhenTheShotSettles) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(Players().WaitForTurn(15), kFirst);
  EXPECT_FALSE(Tappable(kFirst, screen::kFreeze)) << "not during one's own turn";
  ASSERT_TRUE(Tappable(kSecond, screen::kFreeze)) << "during the opponent's";
  EXPECT_EQ(Text(kSecond, screen::kFreezeCount), "20");
  // The ball lies in front of the second player's goal, beside its keeper, with a disc of the first
  // player right behind it (placed the same on both devices, as the end-of-shot synchronisation does): a
  // straight shot puts it in.
  for (int i : {kFirst, kSecond}) {
    engine::DeviceScope scope(D(i));
    engine::Rigidbody& ball = *C(i).pucks.back().body;
    // Ball and disc share x = 0.95, with the disc 1.2 behind at z = 4.4. A pull of 1.5 towards
    // lower z sends the disc towards higher z, through the ball and on to the second player's
    // goal. The speeds are cleared so that neither body drifts off this line, and the disc keeps
    // its own height.
    ball.transform().SetPosition({0.95f, 0.25f, 5.6f});
    ball.SetVelocity(glm::vec3(0.0f));
    engine::Rigidbody& disc = *C(i).pucks[kAttacker].body;
    disc.transform().SetPosition({0.95f, disc.transform().position().y, 4.4f});
    disc.SetVelocity(glm::vec3(0.0f));
  }
  h().Advance(0.5);
  // The freeze has to be used before the shot, while the first player still holds the turn; that
  // is the only time the second player's control can be tapped.
  if (GetParam().freeze) {
    ASSERT_TRUE(Tap(kSecond, screen::kFreeze));
    EXPECT_TRUE(Shown(kSecond, screen::kFreezeFieldSecond)) << "at once on the freezing device";
    EXPECT_FALSE(Shown(kSecond, screen::kFreezeFieldFirst));
    // The other device learns of the freeze over the network, hence a wait of up to a second where
    // the freezing device is checked at once.
    ASSERT_TRUE(h().AdvanceUntil([] { return Shown(kFirst, screen::kFreezeFieldSecond); }, 1));
    EXPECT_FALSE(Shown(kFirst, screen::kFreezeFieldFirst));
    EXPECT_TRUE(Shown(kFirst, screen::kFreezeEffect));
    EXPECT_EQ(Text(kSecond, screen::kFreezeCount), "19");
    EXPECT_EQ(core::profile::GetInt(D(kSecond).prefs(), core::profile::FREEZE), 19);
    EXPECT_FALSE(Tappable(kSecond, screen::kFreeze)) << "once per match";
  }
  // The disc pulled straight back, as far as a pull goes.
  const glm::vec3 disc = C(kFirst).pucks[kAttacker].body->transform().position();
  ASSERT_TRUE(app::PullAndRelease(h().fleet(), kFirst, disc, disc - glm::vec3(0, 0, 1.5f)));
  // Both conditions are awaited together, nobody holding the turn and the bodies settled, so that
  // the score is read after the shot has ended and before the next turn is given out.
  ASSERT_TRUE(h().AdvanceUntil([] { return !Players().TurnHolder() && Players().Settled(); }, 20));
  if (!GetParam().freeze) {
    EXPECT_EQ(C(kFirst).playerScore, 1) << "the same shot scores against an open goal; the ball lies at "
                                        << C(kFirst).pucks.back().body->transform().position().z;
    return;
  }
  EXPECT_EQ(C(kFirst).playerScore, 0) << "the field stops the ball";
  // The same score seen from the other side: the first player's goals are the opponent's on the
  // second device.
  EXPECT_EQ(C(kSecond).opponentScore, 0);
  for (int i : {kFirst, kSecond}) {
    EXPECT_FALSE(Shown(i, screen::kFreezeFieldSecond)) << i << ": gone once the shot has settled";
    EXPECT_FALSE(Shown(i, screen::kFreezeEffect)) << i;
  }
  // The second player's turn, then the first's again: the freeze stays spent although 19 are left.
  ASSERT_EQ(Players().WaitForTurn(15), kSecond);
  // A full turn by the second player is needed to bring the first player's turn back, the only
  // time a freeze could be offered again.
  ASSERT_TRUE(Players().PlayTurn(15, 20).shooter);
  ASSERT_EQ(Players().WaitForTurn(15), kFirst);
  EXPECT_FALSE(Tappable(kSecond, screen::kFreeze));
  EXPECT_EQ(Text(kSecond, screen::kFreezeCount), "19");
}

INSTANTIATE_TEST_SUITE_P(Match, FrozenGoal,
                         ::testing::Values(FreezeCase{"Frozen", true}, FreezeCase{"Open", false}),
                         [](const ::testing::TestParamInfo<FreezeCase>& c) {
                           return std::string(c.param.name);
                         });

TEST_F(MatchExtras, AFreezeCallNamingTheOtherPlayerFreezesTheSendersOwnGoal) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(Players().WaitForTurn(15), kFirst);
  {
    engine::DeviceScope scope(D(kSecond));
    auto* view = C(kSecond).gameObject().GetComponent<engine::net::NetworkView>();
    // The argument names the first player while the call comes from the second, so the field that
    // appears tells which of the two the receivers went by.
    ASSERT_TRUE(view->Rpc("EnableForceField", engine::net::RpcTarget::kAll, Actor(kFirst)));
  }
  h().Advance(0.3);
  for (int i : {kFirst, kSecond}) {
    EXPECT_TRUE(Shown(i, screen::kFreezeFieldSecond)) << i << ": the sender's own goal";
    EXPECT_FALSE(Shown(i, screen::kFreezeFieldFirst)) << i << ": never the other's";
  }
}

// ------------------------------------------------------------------------------------------ end panel

TEST_F(MatchExtras, AWonMatchOffersTheVideoThatQuadruplesTheStakeAndALossOrARecentOfferDisablesIt) {
  StartMatch({.stake = LevelManager::BET_5K, .kicker = 0});
  // The stake is already paid when the match starts: 50000 less 5000 leaves 45000.
  ASSERT_EQ(Coins(kFirst), 50000 - 5000);
  // The first player scores twice.
  for (int goal = 0; goal < 2; ++goal) {
    for (int i : {kFirst, kSecond}) {
      // Each device keeps its own score, so the goal is reported on both, each time as that
      // device; reporting it on one alone would end the match there and leave the other playing.
      engine::DeviceScope scope(D(i));
      C(i).GoaledSoccer(Actor(kFirst));
    }
  }
  ASSERT_TRUE(C(kFirst).isGameOver && C(kSecond).isGameOver);
  EXPECT_FALSE(Shown(kFirst, screen::kDoubleCoins)) << "not before the curtain has closed";
  h().Advance(1.5);
  EXPECT_EQ(Text(kFirst, screen::kResultTitle), "YOU WON");
  EXPECT_EQ(Text(kSecond, screen::kResultTitle), "YOU LOST");
  EXPECT_FALSE(Shown(kFirst, screen::kResultNote));
  for (int i : {kFirst, kSecond}) {
    // The pot is both stakes, 2 x 5000, and both devices show it, the loser's too.
    EXPECT_EQ(Text(i, screen::kWinnerCoins), "10K coins") << i;
    EXPECT_TRUE(Shown(i, screen::kDoubleCoins)) << i;
    EXPECT_TRUE(Shown(i, screen::kHome)) << i;
  }
  EXPECT_FALSE(Tappable(kSecond, screen::kDoubleCoins)) << "the loser's offer is disabled";
  ASSERT_TRUE(Tappable(kFirst, screen::kDoubleCoins));
  // Read after the win, so the check below measures what the video alone adds: 20000, four times
  // the stake of 5000.
  const int coins = Coins(kFirst);
  ASSERT_TRUE(Tap(kFirst, screen::kDoubleCoins));
  ASSERT_TRUE(support::Shown(D(kFirst), "House Ads/Rewarded Video"));
  h().Advance(6.5);
  // The coins are there before the video is closed; closing it only brings up the message.
  EXPECT_EQ(Coins(kFirst), coins + 20000);
  EXPECT_EQ(Text(kFirst, screen::kWinnerCoins), "20000");
  ASSERT_TRUE(Tap(kFirst, "House Ads/Rewarded Video/Close"));
  EXPECT_TRUE(Shown(kFirst, screen::kRewardPanel));
  EXPECT_EQ(Text(kFirst, screen::kRewardMessage), "You have received 20000 coins.");
  EXPECT_FALSE(Tappable(kFirst, screen::kDoubleCoins)) << "the offer pays once";
  ASSERT_TRUE(Tap(kFirst, screen::kRewardOk));
  EXPECT_FALSE(Shown(kFirst, screen::kRewardPanel));

  // A win by the opponent leaving, ten days after the last take: the offer is open again.
  StartMatch({.stake = LevelManager::BET_5K, .kicker = 0});
  const auto today = engine::CivilFromTicks(D(kSecond).app().LocalTicks());
  ASSERT_TRUE(today);
  // Written after StartMatch, which sets this value itself. Ten is added up to the 15th and taken
  // away after it, so the result stays a day of the month and well over one day from today: the
  // 15th gives 25, the 16th gives 6.
  core::profile::SetInt(D(kSecond).prefs(), core::profile::DOUBLE_COIN,
                        today->day <= 15 ? today->day + 10 : today->day - 10);
  h().client(kFirst).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kSecond).isGameOver; }, 3));
  h().Advance(1.5);
  EXPECT_EQ(Text(kSecond, screen::kResultTitle), "YOU WON");
  EXPECT_TRUE(Shown(kSecond, screen::kResultNote));
  EXPECT_EQ(Text(kSecond, screen::kResultNote), "Your opponent left the match.");
  EXPECT_TRUE(Tappable(kSecond, screen::kDoubleCoins));
}

TEST_F(MatchExtras, AnOfferTakenYesterdayIsShownDisabledToAWinner) {
  StartMatch({.kicker = 0});
  const auto today = engine::CivilFromTicks(D(kFirst).app().LocalTicks());
  ASSERT_TRUE(today);
  // The offer rests when the two day numbers differ by at most one. On the 1st the real yesterday
  // would be 28 to 31, which is far off as a number, so 2 is used to get a neighbouring day.
  core::profile::SetInt(D(kFirst).prefs(), core::profile::DOUBLE_COIN, today->day == 1 ? 2 : today->day - 1);
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).isGameOver; }, 3));
  h().Advance(1.5);
  ASSERT_TRUE(Shown(kFirst, screen::kDoubleCoins));
  EXPECT_FALSE(Tappable(kFirst, screen::kDoubleCoins)) << "taken yesterday";
  const auto* face = support::ObjectAt(D(kFirst), screen::kDoubleCoins)->GetComponent<engine::Image>();
  const auto* offer = C(kFirst).gameObject().GetComponent<MatchEndPanel>();
  EXPECT_EQ(face->sprite.texture, offer->doublecoinsdisabledSprite.texture) << "its disabled picture";
  EXPECT_FALSE(offer->doubleCoinAnimator->enabled) << "its attention animation stopped";
}

// ------------------------------------------------------------------------------------------------ quit

TEST_F(MatchExtras, TheQuitDialogAsksToQuitWhileSearchingAndToGiveUpTheStakeInPlay) {
  // StartMatch is not used here: with the second device kept out of any room, the first finds no
  // opponent and stays on the searching screen.
  LeaveRooms();
  Open(kFirst, {});
  ASSERT_TRUE(h().AdvanceUntil([] { return h().client(kFirst).inRoom(); }));
  // While searching: the back key, and the searching screen's QUIT.
  Back(kFirst);
  ASSERT_TRUE(Shown(kFirst, screen::kQuitPanel));
  EXPECT_EQ(Text(kFirst, screen::kQuitMessage), "Do you want to quit the game?");
  // Nothing is at stake yet while searching, so the line about losing coins is empty.
  EXPECT_EQ(Text(kFirst, screen::kQuitSubMessage), "");
  EXPECT_EQ(Text(kFirst, screen::kQuitConfirmLabel), "Quit");
  ASSERT_TRUE(Tap(kFirst, screen::kQuitCancel));
  EXPECT_FALSE(Shown(kFirst, screen::kQuitPanel));
  ASSERT_TRUE(Tap(kFirst, screen::kSearchingQuit));
  EXPECT_TRUE(Shown(kFirst, screen::kQuitPanel));
  EXPECT_EQ(Text(kFirst, screen::kSearchingStake), "Stake: 250 coins");
  ASSERT_TRUE(Tap(kFirst, screen::kQuitConfirm));
  EXPECT_EQ(D(kFirst).activeSceneName(), "menu");

  // In play: the visible control, and the back key closes the dialog again.
  StartMatch({.stake = LevelManager::BET_2500, .kicker = 0});
  ASSERT_EQ(Players().WaitForTurn(15), kFirst);
  // A freeze stands when the player who used it gives up.
  ASSERT_TRUE(Tap(kSecond, screen::kFreeze));
  ASSERT_TRUE(h().AdvanceUntil([] { return Shown(kFirst, screen::kFreezeFieldSecond); }, 1));
  ASSERT_TRUE(Tap(kSecond, screen::kQuit));
  ASSERT_TRUE(Shown(kSecond, screen::kQuitPanel));
  EXPECT_EQ(Text(kSecond, screen::kQuitMessage), "Do you want to give up?");
  EXPECT_EQ(Text(kSecond, screen::kQuitSubMessage), "You will lose 2500 bet coins");
  EXPECT_EQ(Text(kSecond, screen::kQuitConfirmLabel), "Give Up");
  Back(kSecond);
  // In play the back key toggles the dialog: this press closed it, and the next opens it again for
  // the confirmation.
  EXPECT_FALSE(Shown(kSecond, screen::kQuitPanel));
  Back(kSecond);
  ASSERT_TRUE(Shown(kSecond, screen::kQuitPanel));
  // Giving up leaves for the menu; the other device wins because its opponent left.
  ASSERT_TRUE(Tap(kSecond, screen::kQuitConfirm));
  EXPECT_EQ(D(kSecond).activeSceneName(), "menu");
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).isGameOver; }, 3));
  EXPECT_TRUE(C(kFirst).IsPlayerWon);
  h().Advance(1.5);
  EXPECT_EQ(Text(kFirst, screen::kResultNote), "Your opponent left the match.");
  EXPECT_FALSE(Shown(kFirst, screen::kQuit)) << "the end card has its own way home";
  // A field normally goes when the shot it was meant for settles. Here the match ends before the
  // first player has shot, so the end of the match has to remove it.
  EXPECT_FALSE(Shown(kFirst, screen::kFreezeFieldSecond)) << "no shot is left for the field to stop";
}

}  // namespace
}  // namespace match::testing
