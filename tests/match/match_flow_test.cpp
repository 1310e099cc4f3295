// Whole online matches between two devices in the in-memory room service, on the real scenes: the room
// manager connects and matches them, and the players shoot through pointer events on their discs.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/scripted_player.h"
#include "app/soccer_scripted_player.h"
#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/network_room_manager.h"
#include "match/pitch_geometry.h"
#include "match/soccer_game_manager.h"
#include "match/trajectory_script.h"
#include "platform/audio.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/match_screen.h"
#include "scenes/soccer_gameplay_scene.h"
#include "support/game_device.h"
#include "support/harness.h"

namespace match::testing {
namespace {

using core::LevelManager;
using core::PlayerType;
namespace screen = scenes::match_screen;

constexpr int kFirst = 0;   // the device that waits in the room: its master
constexpr int kSecond = 1;  // the device that joins
constexpr double kFrame = 1.0 / 60.0;

struct MatchSetup {
  LevelManager::GameMode mode = LevelManager::GameMode::MULTIPLAYER;
  int stake[2] = {LevelManager::BET_250, LevelManager::BET_250};
  int coins[2] = {5000, 5000};
  int gems[2] = {10, 10};
  int rainIntervals[2] = {5, 5};  // 1: every roll rains, 0: none does
  std::optional<int> kicker;      // 0: the first player kicks off, 1: the second; unset: as drawn
};

class MatchFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MakeHarness({}); }
  static void MakeHarness(const rooms::memory::LinkSettings& link) {
    support::HarnessOptions options;
    options.hub.link = link;
    options.setUpDevice = [](engine::Device& device, int) {
      support::SetUpGame(device);
      // The menu brings up the persistent match settings, sound player and progression, as every run.
      device.LoadScene("menu");
    };
    harness_ = std::make_unique<support::Harness>(2, options);
    harness_->Advance(0.2);
  }
  static void TearDownTestSuite() {
    match_.reset();
    harness_.reset();
  }

  static support::Harness& h() { return *harness_; }
  static engine::Device& D(int i) { return h().device(i); }
  static SoccerGameManager& C(int i) {
    SoccerGameManager* controller = SoccerGameManager::Instance.GetFor(D(i));
    EXPECT_NE(controller, nullptr);
    return *controller;
  }
  static LevelManager& Settings(int i) {
    LevelManager* settings = LevelManager::instance.GetFor(D(i));
    EXPECT_NE(settings, nullptr);
    return *settings;
  }
  static int Coins(int i) { return core::profile::GetInt(D(i).prefs(), core::profile::COINS); }
  static int Gems(int i) { return core::profile::GetInt(D(i).prefs(), core::profile::GEMS); }
  static int Xp(int i) { return core::profile::GetInt(D(i).prefs(), core::profile::XP); }

  static engine::GameObject* Object(int i, std::string_view path) { return D(i).FindIncludingInactive(path); }
  static bool Active(int i, std::string_view path) {
    engine::GameObject* object = Object(i, path);
    return object && object->activeInHierarchy();
  }
  static std::string TextOf(int i, std::string_view path) {
    engine::GameObject* object = Object(i, path);
    const engine::Text* text = object ? object->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string("<no text>");
  }

  // Both devices leave what they were in and open the match scene for `setup`; the first waits in a
  // room, then the second joins it. Returns once both have begun the match.
  static void StartMatch(const MatchSetup& setup) {
    for (int i : {kFirst, kSecond}) {
      if (h().client(i).inRoom()) h().client(i).LeaveRoom(/*becomeInactive=*/false);
    }
    // Each client settles first: out of any room and not half way through connecting.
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
    for (int i : {kFirst, kSecond}) {
      LevelManager& settings = Settings(i);
      settings.gameMode = setup.mode;
      settings.gameBet = setup.stake[i];
      settings.rainIntervals = setup.rainIntervals[i];
      core::profile::SetInt(D(i).prefs(), core::profile::COINS, setup.coins[i]);
      core::profile::SetInt(D(i).prefs(), core::profile::GEMS, setup.gems[i]);
      core::profile::SetInt(D(i).prefs(), core::profile::XP, 0);
      core::profile::SetReturningPlayer(D(i).prefs(), i == kFirst ? "Ada" : "Bo");
    }
    // A fresh private code per match: the rooms of earlier tests are kept (closed) for a while.
    D(kFirst).random().Reseed(++matches_ * 7919u);
    D(kFirst).LoadScene(scenes::kSoccerGameplayScene);
    ASSERT_TRUE(h().AdvanceUntil([] { return h().client(kFirst).inRoom(); })) << RecentLog(kFirst);
    if (setup.kicker) ReseedForKicker(*setup.kicker);
    if (setup.mode == LevelManager::GameMode::CREATE_ROOM) {
      Settings(kSecond).gameMode = LevelManager::GameMode::JOIN_ROOM;
      Settings(kSecond).roomName = h().client(kFirst).currentRoom()->name();
    }
    D(kSecond).LoadScene(scenes::kSoccerGameplayScene);
    ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).IsGameStarted && C(kSecond).IsGameStarted; }));
    ASSERT_TRUE(h().AdvanceUntil([] { return C(kSecond).pucks.size() == C(kFirst).pucks.size(); }));
    // The game's own scripted players, fresh for every match.
    match_ = std::make_unique<app::SoccerScriptedMatch>(h().fleet());
  }

  // The first device's next draw of {0, 1} is the kick-off draw: pick a seed that draws `kicker`.
  static void ReseedForKicker(int kicker) {
    for (std::uint64_t seed = 1;; ++seed) {
      engine::Random probe(seed);
      if (probe.Range(0, 2) == kicker) {
        D(kFirst).random().Reseed(seed);
        return;
      }
    }
  }

  static app::SoccerScriptedMatch& Players() { return *match_; }
  // The device whose player may shoot now, once its turn has started.
  static std::optional<int> TurnHolder() { return Players().TurnHolder(); }
  static int WaitForTurn(double maxSeconds = 15) {
    const std::optional<int> holder = Players().WaitForTurn(maxSeconds);
    EXPECT_TRUE(holder.has_value() || C(kFirst).isGameOver);
    return holder.value_or(-1);
  }

  static glm::vec2 ScreenPoint(int i, const glm::vec3& world) {
    engine::Camera* camera = engine::Camera::main(D(i));
    EXPECT_NE(camera, nullptr);
    return glm::vec2(camera->WorldToScreenPoint(world));
  }
  // A press at `from`, a drag to `to` over a few frames, held, then the release there.
  static void Drag(int i, const glm::vec3& from, const glm::vec3& to) {
    ASSERT_TRUE(app::PullAndRelease(h().fleet(), i, from, to));
  }
  // The device's player shoots the planned shot towards `target`.
  static void Shoot(int i, const glm::vec3& target) {
    ASSERT_TRUE(Players().player(i).ShootAt(target).taken);
  }
  static glm::vec3 BallPosition(int i) { return C(i).pucks.back().body->transform().position(); }
  static bool Settled() { return Players().Settled(); }
  static std::string RecentLog(int i) {
    const std::vector<std::string> lines = h().LogLines(i);
    std::string recent;
    for (std::size_t k = lines.size() > 15 ? lines.size() - 15 : 0; k < lines.size(); ++k)
      recent += lines[k] + "\n";
    return recent;
  }
  static NetworkRoomManager& Rooms(int i) {
    auto* rooms = D(i).FindObjectOfType<NetworkRoomManager>();
    EXPECT_NE(rooms, nullptr);
    return *rooms;
  }

  // The scripted players play turns, each side attacking the other's goal, until the match is over.
  static void PlayToTheEnd(int maxTurns = app::SoccerScriptedMatch::kMostTurns) {
    int turns = 0;
    while (!C(kFirst).isGameOver && turns < maxTurns) {
      const app::SoccerScriptedMatch::Turn turn =
          Players().PlayTurn(/*waitSeconds=*/15, /*settleSeconds=*/20);
      if (!turn.shooter) break;
      ++turns;
      ASSERT_TRUE(turn.shot.taken) << "turn " << turns;
      ASSERT_TRUE(turn.settled) << "turn " << turns;
      h().Advance(0.1);
    }
    ASSERT_TRUE(C(kFirst).isGameOver)
        << "after " << turns << " turns, score " << C(kFirst).playerScore << "-" << C(kFirst).opponentScore
        << " / " << C(kSecond).playerScore << "-" << C(kSecond).opponentScore;
    ASSERT_TRUE(h().AdvanceUntil([] { return C(kSecond).isGameOver; }, 5));
  }

 protected:
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<support::Harness> harness_;
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::uint64_t matches_ = 0;
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<app::SoccerScriptedMatch> match_;
};

TEST_F(MatchFlow, AWholeRandomMatchToTwoGoalsEndsOnBothDevicesAndSettlesTheMoney) {
  StartMatch({});
  for (int i : {kFirst, kSecond}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Coins(i), 5000 - 250) << "the stake is taken at the start";
    EXPECT_FALSE(Active(i, screen::kSearchingPanel));
    EXPECT_TRUE(Active(i, screen::kPlayerBadge));
    EXPECT_EQ(TextOf(i, screen::kLeftScore), "0");
  }
  EXPECT_EQ(TextOf(kFirst, screen::kPlayerName), "Ada");
  EXPECT_EQ(TextOf(kFirst, screen::kOpponentName), "Bo");
  EXPECT_EQ(TextOf(kSecond, screen::kPlayerName), "Bo") << "the local player is always on the left";
  EXPECT_EQ(TextOf(kSecond, screen::kOpponentName), "Ada");

  PlayToTheEnd();
  const int winner = C(kFirst).IsPlayerWon ? kFirst : kSecond;
  const int loser = 1 - winner;
  EXPECT_TRUE(C(winner).IsPlayerWon);
  EXPECT_FALSE(C(loser).IsPlayerWon);
  EXPECT_EQ(C(winner).playerScore, 2);
  EXPECT_EQ(C(loser).opponentScore, 2);
  EXPECT_EQ(C(winner).opponentScore, C(loser).playerScore) << "both devices agree on the score";
  for (int i : {kFirst, kSecond}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Active(i, screen::kGameOverPanel));
    EXPECT_TRUE(Active(i, screen::kGameOverParticles));
    EXPECT_EQ(TextOf(i, screen::kWinnerScore), "2");
    EXPECT_TRUE(Active(i, screen::kPlayerGameOverName));
    EXPECT_FALSE(Active(i, screen::kPlayerName));
  }
  EXPECT_EQ(Coins(winner), 5000 - 250 + 500) << "twice the stake";
  EXPECT_EQ(Gems(winner), 11);
  EXPECT_EQ(Coins(loser), 5000 - 250);
  EXPECT_EQ(Gems(loser), 10);
  EXPECT_EQ(Xp(winner), 50);
  EXPECT_EQ(Xp(loser), 25);
  // The winner's avatar glides to its place and shows its tag.
  h().Advance(1.5);
  EXPECT_TRUE(Active(winner, screen::kLeftWinnerTag));
  EXPECT_TRUE(Active(loser, screen::kRightWinnerTag));

  // No turn is handed over any more.
  h().Advance(5);
  EXPECT_FALSE(TurnHolder().has_value());
}

class KickOff : public MatchFlow, public ::testing::WithParamInterface<int> {};

TEST_P(KickOff, TheDrawnSideStartsItsTurnOneSecondLaterAndHoldsTheDots) {
  const int kicker = GetParam();
  StartMatch({.kicker = kicker});
  const int playing = kicker == 0 ? kFirst : kSecond;
  const int waiting = 1 - playing;
  EXPECT_TRUE(C(playing).isPlayingPlayer);
  EXPECT_FALSE(C(waiting).isPlayingPlayer);
  EXPECT_FALSE(C(waiting).isPlayerTurn);
  ASSERT_EQ(WaitForTurn(3), playing);
  // The dots belong to the player whose turn it is, so its aim streams to the other device.
  const int owner = h().client(playing).localPlayer().actorNumber();
  for (engine::Transform* dot : C(kFirst).trajectory->transform().children()) {
    EXPECT_EQ(dot->gameObject().GetComponent<engine::net::NetworkView>()->ownerActorNr(), owner);
  }
  EXPECT_EQ(C(kSecond).playerType, PlayerType::SECONDPLAYER);
  EXPECT_EQ(C(kFirst).playerType, PlayerType::FIRSTPLAYER);
}

INSTANTIATE_TEST_SUITE_P(Match, KickOff, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& side) {
                           return side.param == 0 ? "FirstPlayer" : "SecondPlayer";
                         });

// A ball against a side board, whose far side no disc can reach: a plan that aims the disc there sends
// it into the board and presses the ball against it. The scripted player of either side plays the ball
// along the board instead, well away from where it lay.
struct BoardBall {
  const char* name;
  glm::vec3 ball;
  int kicker;  // 0: the first player (attacking the +z goal) shoots, 1: the second
};

class BallAtABoard : public MatchFlow, public ::testing::WithParamInterface<BoardBall> {};

TEST_P(BallAtABoard, TheScriptedPlayerPlaysItAlongTheBoard) {
  const BoardBall& c = GetParam();
  StartMatch({.kicker = c.kicker});
  const int shooter = c.kicker == 0 ? kFirst : kSecond;
  ASSERT_EQ(WaitForTurn(), shooter);
  for (int i : {kFirst, kSecond}) {
    engine::DeviceScope scope(D(i));
    engine::Rigidbody& ball = *C(i).pucks.back().body;
    ball.transform().SetPosition(c.ball);
    ball.SetVelocity(glm::vec3(0.0f));
  }
  h().Advance(0.5);
  ASSERT_TRUE(Players().player(shooter).PlayTurn().taken);
  ASSERT_TRUE(Players().WaitForSettle(20));
  EXPECT_EQ(C(shooter).opponentScore, 0) << "no own goal";
  if (C(shooter).playerScore == 0) {
    const glm::vec3 at = BallPosition(shooter);
    EXPECT_GT(glm::length(at - c.ball), 1.5f) << "the ball lies at " << at.x << ", " << at.z;
  }
}

INSTANTIATE_TEST_SUITE_P(Match, BallAtABoard,
                         ::testing::Values(BoardBall{"FirstPlayer", {4.75f, 0.25f, 1.0f}, 0},
                                           BoardBall{"SecondPlayer", {-4.75f, 0.25f, -2.0f}, 1}),
                         [](const ::testing::TestParamInfo<BoardBall>& c) {
                           return std::string(c.param.name);
                         });

// A ball pressed into a corner: in the angle between the rounded corner and a side or an end board, or
// between two of the corner's boards, at either end, with the discs where the kick-off left them. In a
// square corner no push of a disc could move it; here the scripted players play it out within a few turns.
class BallInACorner : public MatchFlow, public ::testing::WithParamInterface<BoardBall> {};

TEST_P(BallInACorner, TheScriptedPlayersPlayItOut) {
  const BoardBall& c = GetParam();
  const float touching = match::pitch::kBallRadius + 0.01f;
  ASSERT_LT(match::pitch::InsideCornerBoards(c.ball.x, c.ball.z), touching) << "the ball lies at the board";
  StartMatch({.kicker = c.kicker});
  ASSERT_EQ(WaitForTurn(), c.kicker == 0 ? kFirst : kSecond);
  for (int i : {kFirst, kSecond}) {
    engine::DeviceScope scope(D(i));
    engine::Rigidbody& ball = *C(i).pucks.back().body;
    ball.transform().SetPosition(c.ball);
    ball.SetVelocity(glm::vec3(0.0f));
  }
  h().Advance(0.5);
  int turns = 0;
  const auto out = [&] {
    return C(kFirst).playerScore + C(kFirst).opponentScore > 0 ||
           glm::length(BallPosition(kFirst) - c.ball) > 2.0f;
  };
  for (; turns < 6 && !out(); ++turns) {
    const app::SoccerScriptedMatch::Turn turn = Players().PlayTurn(/*waitSeconds=*/15, /*settleSeconds=*/20);
    ASSERT_TRUE(turn.shot.taken) << "turn " << turns;
    ASSERT_TRUE(turn.settled) << "turn " << turns;
  }
  const glm::vec3 at = BallPosition(kFirst);
  EXPECT_TRUE(out()) << "after " << turns << " turns the ball lies at " << at.x << ", " << at.z;
}

// Ball centres a ball's radius from the boards they lie against.
INSTANTIATE_TEST_SUITE_P(
    Match, BallInACorner,
    ::testing::Values(BoardBall{"FirstPlayerAttackingEndAtTheSideBoard", {4.75f, 0.25f, 5.975f}, 0},
                      BoardBall{"FirstPlayerOwnEndAtTheEndBoard", {-3.475f, 0.25f, -7.25f}, 0},
                      BoardBall{"SecondPlayerOwnEndBetweenTwoCornerBoards", {-4.38f, 0.25f, 6.88f}, 1},
                      BoardBall{"SecondPlayerAttackingEndAtTheSideBoard", {4.75f, 0.25f, -5.975f}, 1}),
    [](const ::testing::TestParamInfo<BoardBall>& c) { return std::string(c.param.name); });

TEST_F(MatchFlow, AnOwnGoalScoresForTheOpponentAndTheShooterKicksOffNext) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(WaitForTurn(), kFirst);
  // The ball lies in front of the first player's own goal, where an earlier shot could have left it
  // (placed the same on both devices, as the end-of-shot synchronisation does); the first player's disc
  // knocks it in past its own keeper.
  const glm::vec3 looseBall(0.9f, 0.25f, -5.2f);
  for (int i : {kFirst, kSecond}) {
    engine::DeviceScope scope(D(i));
    engine::Rigidbody& ball = *C(i).pucks.back().body;
    ball.transform().SetPosition(looseBall);
    ball.SetVelocity(glm::vec3(0.0f));
  }
  h().Advance(0.5);
  Shoot(kFirst, {1.0f, 0.0f, -8.0f});
  ASSERT_TRUE(h().AdvanceUntil([] { return !TurnHolder() && Settled(); }, 20));
  ASSERT_EQ(C(kFirst).opponentScore, 1);
  EXPECT_EQ(C(kFirst).playerScore, 0);
  EXPECT_EQ(C(kSecond).playerScore, 1) << "the goal counts for the opponent on both devices";
  EXPECT_EQ(TextOf(kSecond, screen::kLeftScore), "1");
  EXPECT_EQ(TextOf(kFirst, screen::kRightScore), "1");
  // The formation goes home and the side that conceded, the shooter, plays next.
  EXPECT_EQ(WaitForTurn(), kFirst);
  for (int i : {kFirst, kSecond}) {
    EXPECT_NEAR(glm::length(BallPosition(i) - glm::vec3(0, 0.25f, 0)), 0.0f, 0.01f);
  }
}

TEST_F(MatchFlow, ATurnThatTimesOutPassesTheTurnAndSynchronisesPositions) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(WaitForTurn(), kFirst);
  EXPECT_EQ(C(kFirst).TURN_DELAY, 30);
  h().Advance(25);
  EXPECT_EQ(TurnHolder(), kFirst) << "the turn lasts 30 seconds";
  EXPECT_LT(C(kFirst).views.playerLoader->fillAmount, 0.25f) << "the clock runs down";
  ASSERT_TRUE(h().AdvanceUntil([] { return TurnHolder() == kSecond; }, 10));
  EXPECT_FALSE(C(kFirst).isPlayerTurn);
  for (std::size_t e = 0; e < C(kFirst).pucks.size(); ++e) {
    EXPECT_NEAR(glm::length(C(kFirst).pucks[e].body->transform().position() -
                            C(kSecond).pucks[e].body->transform().position()),
                0.0f, 1e-3f);
  }
}

TEST_F(MatchFlow, AShortPullShootsNothingAndOnlyOnesOwnDiscAnswersDuringOnesTurn) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(WaitForTurn(), kFirst);
  SoccerGameManager& c = C(kFirst);
  const std::size_t own = 3;  // a disc of the first player
  const std::size_t theirs = 7;
  const glm::vec3 disc = c.pucks[own].body->transform().position();
  const auto positions = [&] {
    std::vector<glm::vec3> at;
    for (const core::Puck& p : c.pucks) at.push_back(p.body->transform().position());
    return at;
  };
  const std::vector<glm::vec3> before = positions();

  // A pull of 0.35: no dots, no shot, the turn goes on.
  Drag(kFirst, disc, disc - glm::vec3(0, 0, 0.35f));
  h().Advance(0.5);
  EXPECT_EQ(TurnHolder(), kFirst);
  EXPECT_FALSE(c.trajectory->activeSelf());
  EXPECT_EQ(positions(), before);

  // A press on the ball or on an opponent's disc starts no drag.
  for (const glm::vec3& pressed :
       {c.pucks.back().body->transform().position(), c.pucks[theirs].body->transform().position()}) {
    Drag(kFirst, pressed, pressed - glm::vec3(0, 0, 1.4f));
    h().Advance(0.5);
    EXPECT_EQ(TurnHolder(), kFirst);
    EXPECT_EQ(positions(), before);
  }

  // The waiting player's press on its own disc during the opponent's turn does nothing.
  const glm::vec3 waitingDisc = C(kSecond).pucks[theirs].body->transform().position();
  Drag(kSecond, waitingDisc, waitingDisc + glm::vec3(0, 0, 1.4f));
  h().Advance(0.5);
  EXPECT_EQ(TurnHolder(), kFirst);
  EXPECT_EQ(positions(), before);

  // A long pull shows the dots on both devices while held, and the release shoots.
  using Kind = engine::PointerEvent::Kind;
  D(kFirst).input().InjectPointer({Kind::kDown, ScreenPoint(kFirst, disc)});
  h().Advance(kFrame);
  D(kFirst).input().InjectPointer({Kind::kMove, ScreenPoint(kFirst, disc - glm::vec3(0, 0, 3))});
  h().Advance(0.3);
  EXPECT_TRUE(c.trajectory->activeSelf());
  EXPECT_TRUE(C(kSecond).trajectory->activeSelf()) << "the aim is seen on the other screen";
  D(kFirst).input().InjectPointer({Kind::kUp, ScreenPoint(kFirst, disc - glm::vec3(0, 0, 3))});
  h().Advance(kFrame);
  EXPECT_FALSE(c.isPlayerTurn);
  EXPECT_TRUE(c.isPlayerStriked);
  ASSERT_TRUE(
      h().AdvanceUntil([] { return C(kSecond).trajectory && !C(kSecond).trajectory->activeSelf(); }, 1));
  h().Advance(0.2);
  EXPECT_GT(c.pucks[own].body->transform().position().z, disc.z + 0.5f) << "kicked away from the pull";
  EXPECT_EQ(WaitForTurn(), kSecond);
}

TEST_F(MatchFlow, TheOpponentLeavingGivesTheWinAfterOneSecondButNotAfterTheFinalWhistle) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(WaitForTurn(), kFirst);
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([] { return Active(kFirst, screen::kOpponentLeft); }, 2));
  EXPECT_FALSE(C(kFirst).isGameOver);
  h().Advance(0.9);
  EXPECT_FALSE(C(kFirst).isGameOver) << "not before a second has passed";
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).isGameOver; }, 0.3));
  EXPECT_TRUE(C(kFirst).IsPlayerWon);
  EXPECT_EQ(Coins(kFirst), 5000 - 250 + 500);
  EXPECT_EQ(Gems(kFirst), 11);
}

TEST_F(MatchFlow, ADepartureAfterTheFinalWhistleChangesNothing) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(WaitForTurn(), kFirst);
  {
    engine::DeviceScope scope(D(kFirst));
    C(kFirst).GameOver(h().client(kSecond).localPlayer().actorNumber());  // the first player lost
  }
  const int coins = Coins(kFirst);
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  h().Advance(2);
  EXPECT_FALSE(Active(kFirst, screen::kOpponentLeft));
  EXPECT_FALSE(C(kFirst).IsPlayerWon);
  EXPECT_EQ(Coins(kFirst), coins);
  EXPECT_EQ(Xp(kFirst), 25);
}

TEST_F(MatchFlow, APrivateMatchPaysXpButNoCoinsAndKeepsTheStake) {
  StartMatch({.mode = LevelManager::GameMode::CREATE_ROOM, .kicker = 0});
  const std::string code = h().client(kFirst).currentRoom()->name();
  EXPECT_EQ(code.size(), 4u);
  EXPECT_GE(std::stoi(code), 1000);
  EXPECT_FALSE(h().client(kFirst).currentRoom()->isOpen()) << "closed once both are in";
  ASSERT_EQ(WaitForTurn(), kFirst);
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).isGameOver; }, 3));
  EXPECT_TRUE(C(kFirst).IsPlayerWon);
  EXPECT_EQ(Coins(kFirst), 5000 - 250);
  EXPECT_EQ(Gems(kFirst), 10);
  EXPECT_EQ(Xp(kFirst), 50);
}

TEST_F(MatchFlow, PlayersWithDifferentStakesMeetAndEachSettlesItsOwn) {
  MatchSetup setup;
  setup.stake[kFirst] = LevelManager::BET_250;
  setup.stake[kSecond] = LevelManager::BET_5K;
  setup.coins[kFirst] = 100;  // below its stake: nothing is taken, a win still pays
  setup.kicker = 0;
  StartMatch(setup);
  EXPECT_EQ(Coins(kFirst), 100);
  EXPECT_EQ(Coins(kSecond), 0);
  ASSERT_EQ(WaitForTurn(), kFirst);
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).isGameOver; }, 3));
  EXPECT_EQ(Coins(kFirst), 100 + 500);
  EXPECT_EQ(Gems(kFirst), 11);
}

TEST_F(MatchFlow, AWinOnBalancesAtTheTopOfTheRangeStopsThereInsteadOfWrapping) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  MatchSetup setup;
  setup.coins[kFirst] = kTop;
  setup.gems[kFirst] = kTop;
  setup.kicker = 0;
  StartMatch(setup);
  EXPECT_EQ(Coins(kFirst), kTop - 250);
  ASSERT_EQ(WaitForTurn(), kFirst);
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kFirst).isGameOver; }, 3));
  ASSERT_TRUE(C(kFirst).IsPlayerWon);
  EXPECT_EQ(Coins(kFirst), kTop);
  EXPECT_EQ(Gems(kFirst), kTop);
}

TEST_F(MatchFlow, EachDevicePlaysItsOwnAmbienceFromTheKickOff) {
  MatchSetup setup;
  setup.rainIntervals[kFirst] = 1;
  setup.rainIntervals[kSecond] = 0;
  setup.kicker = 0;
  StartMatch(setup);
  h().Advance(0.6);
  for (int i : {kFirst, kSecond}) {
    const core::AudioManager* sounds = core::AudioManager::instance.GetFor(D(i));
    ASSERT_NE(sounds, nullptr);
    EXPECT_TRUE(sounds->IsPlaying(core::AudioManager::PLAY_CROWD)) << i;
  }
  EXPECT_TRUE(Active(kFirst, screen::kRain)) << "it rains where the roll says so";
  EXPECT_FALSE(Active(kSecond, screen::kRain)) << "and not on the other device";
}

// A ball left off the pitch goes back to the centre spot; with a disc standing there it goes beside the
// disc (set down on it, it rested on top where no disc could reach it).
struct LeftOffThePitch {
  const char* name;
  bool discOnTheSpot;
};

class BallPutBack : public MatchFlow, public ::testing::WithParamInterface<LeftOffThePitch> {};

TEST_P(BallPutBack, OnTheCentreSpotOrTheNearestFreeSpotOnBothDevicesBeforeTheNextTurn) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(WaitForTurn(), kFirst);
  // The ball has come to rest just over the goal line, short of the goal's trigger.
  for (int i : {kFirst, kSecond}) {
    engine::DeviceScope scope(D(i));
    engine::Rigidbody& ball = *C(i).pucks.back().body;
    ball.transform().SetPosition({0.0f, 0.25f, 7.65f});
    ball.SetVelocity(glm::vec3(0.0f));
    if (GetParam().discOnTheSpot) {
      engine::Rigidbody& disc = *C(i).pucks[2].body;
      disc.transform().SetPosition({0.1f, disc.transform().position().y, -0.05f});
      disc.SetVelocity(glm::vec3(0.0f));
    }
  }
  // The turn runs out; the playing device's settle puts the ball back for everyone.
  ASSERT_TRUE(h().AdvanceUntil([] { return TurnHolder() == kSecond; }, 40));
  const glm::vec3 put = BallPosition(kFirst);
  for (int i : {kFirst, kSecond}) {
    EXPECT_NEAR(glm::length(BallPosition(i) - put), 0.0f, 1e-3f) << i << ": both devices agree";
    EXPECT_NEAR(BallPosition(i).y, 0.25f, 0.02f) << i << ": on the grass";
  }
  const float fromTheSpot = glm::length(glm::vec2(put.x, put.z));
  if (!GetParam().discOnTheSpot) {
    EXPECT_NEAR(fromTheSpot, 0.0f, 1e-3f);
  } else {
    const glm::vec3 disc = C(kFirst).pucks[2].body->transform().position();
    const float apart = glm::length(glm::vec2(put.x - disc.x, put.z - disc.z));
    EXPECT_GE(apart, pitch::kDiscRadius + pitch::kBallRadius - 1e-3f) << "the ball is beside the disc";
    EXPECT_LT(fromTheSpot, 2 * (pitch::kDiscRadius + pitch::kBallRadius)) << "and next to the spot";
  }
  EXPECT_EQ(C(kFirst).playerScore + C(kFirst).opponentScore, 0);
}

INSTANTIATE_TEST_SUITE_P(Match, BallPutBack,
                         ::testing::Values(LeftOffThePitch{"TheSpotIsFree", false},
                                           LeftOffThePitch{"ADiscStandsOnTheSpot", true}),
                         [](const ::testing::TestParamInfo<LeftOffThePitch>& c) { return c.param.name; });

TEST_F(MatchFlow, ADisconnectWithTheRefundSettingGivesTheStakeBackOnce) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(Coins(kFirst), 4750);
  Settings(kFirst).refundDisconnectCoins = true;
  h().client(kFirst).Disconnect();
  h().Advance(0.2);
  EXPECT_TRUE(Active(kFirst, screen::kDisconnectedPanel));
  EXPECT_EQ(TextOf(kFirst, screen::kDisconnectedError), "ClosedByClient");
  EXPECT_EQ(Coins(kFirst), 5000);
  // Back and lost again: the stake came back once already.
  {
    engine::DeviceScope scope(D(kFirst));
    Rooms(kFirst).Reconnect();
  }
  h().Advance(1);
  h().client(kFirst).Disconnect();
  h().Advance(0.2);
  EXPECT_EQ(Coins(kFirst), 5000);
  Settings(kFirst).refundDisconnectCoins = false;
}

TEST_F(MatchFlow, LosingTheServiceJustAfterTheOpponentLeftIsNoWinButADisconnectWithItsRefund) {
  StartMatch({.kicker = 0});
  ASSERT_EQ(WaitForTurn(), kFirst);
  Settings(kFirst).refundDisconnectCoins = true;
  // The opponent's departure arrives, and before its second is up this device loses the service too
  // (as when a stopping service reached the other player first).
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil([] { return Active(kFirst, screen::kOpponentLeft); }, 2));
  h().client(kFirst).Disconnect();
  h().Advance(2);
  EXPECT_FALSE(C(kFirst).isGameOver);
  EXPECT_FALSE(C(kFirst).IsPlayerWon);
  EXPECT_TRUE(Active(kFirst, screen::kDisconnectedPanel));
  EXPECT_FALSE(Active(kFirst, screen::kOpponentLeft));
  EXPECT_EQ(Coins(kFirst), 5000) << "the stake back, and no win";
  EXPECT_EQ(Gems(kFirst), 10);
  Settings(kFirst).refundDisconnectCoins = false;
}

TEST_F(MatchFlow, JoiningAStartedPrivateRoomShowsTheFailurePanel) {
  StartMatch({.mode = LevelManager::GameMode::CREATE_ROOM, .kicker = 0});
  const std::string code = h().client(kFirst).currentRoom()->name();
  // The friend's device drops out and comes back with the code; the room is closed by now.
  h().client(kSecond).LeaveRoom(/*becomeInactive=*/false);
  h().Advance(0.5);
  Settings(kSecond).gameMode = LevelManager::GameMode::JOIN_ROOM;
  Settings(kSecond).roomName = code;
  D(kSecond).LoadScene(scenes::kSoccerGameplayScene);
  ASSERT_TRUE(h().AdvanceUntil([] { return Active(kSecond, screen::kJoinFailedPanel); }, 3));
  EXPECT_FALSE(h().client(kSecond).inRoom());
  EXPECT_TRUE(h().client(kSecond).isConnected()) << "it stays connected";
}

TEST_F(MatchFlow, APrivateRoomsCreatorReenteringTheRoomStepJoinsTheSameCode) {
  for (int i : {kFirst, kSecond}) {
    if (h().client(i).inRoom()) h().client(i).LeaveRoom(/*becomeInactive=*/false);
  }
  h().Advance(0.3);
  Settings(kFirst).gameMode = LevelManager::GameMode::CREATE_ROOM;
  D(kFirst).LoadScene(scenes::kSoccerGameplayScene);
  ASSERT_TRUE(h().AdvanceUntil([] { return h().client(kFirst).inRoom(); }));
  const std::string code = h().client(kFirst).currentRoom()->name();
  EXPECT_TRUE(Active(kFirst, screen::kRoomCodePanel));
  EXPECT_EQ(TextOf(kFirst, screen::kRoomCode), code);
  EXPECT_EQ(TextOf(kFirst, screen::kSearchingStatus), "Creating Room...");
  h().client(kFirst).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil(
      [] { return !h().client(kFirst).inRoom() && h().client(kFirst).isConnectedAndReady(); }));
  {
    engine::DeviceScope scope(D(kFirst));
    Rooms(kFirst).CreateRoom();
  }
  ASSERT_TRUE(h().AdvanceUntil([] { return h().client(kFirst).inRoom(); })) << [] {
    std::string lines;
    for (const std::string& line : h().LogLines(kFirst)) lines += line + "\n";
    return lines;
  }();
  EXPECT_EQ(h().client(kFirst).currentRoom()->name(), code);
}

TEST_F(MatchFlow, ANewPrivateCodeThatNamesAStartedRoomIsDrawnAgain) {
  StartMatch({.mode = LevelManager::GameMode::CREATE_ROOM, .kicker = std::nullopt});
  const std::string taken = h().client(kFirst).currentRoom()->name();
  const std::uint64_t seed = matches_ * 7919u;
  // Both players go; their closed room is kept for a while under its code.
  for (int i : {kFirst, kSecond}) h().client(i).LeaveRoom(/*becomeInactive=*/false);
  ASSERT_TRUE(h().AdvanceUntil(
      [] { return !h().client(kFirst).inRoom() && h().client(kFirst).isConnectedAndReady(); }));
  // The next creator's device draws the same code first.
  D(kFirst).random().Reseed(seed);
  Settings(kFirst).gameMode = LevelManager::GameMode::CREATE_ROOM;
  D(kFirst).LoadScene(scenes::kSoccerGameplayScene);
  ASSERT_TRUE(h().AdvanceUntil([] { return h().client(kFirst).inRoom(); }, 5)) << RecentLog(kFirst);
  const std::string code = h().client(kFirst).currentRoom()->name();
  EXPECT_NE(code, taken);
  EXPECT_EQ(code.size(), 4u);
  EXPECT_FALSE(Active(kFirst, screen::kJoinFailedPanel));
  EXPECT_TRUE(Active(kFirst, screen::kRoomCodePanel));
  EXPECT_EQ(TextOf(kFirst, screen::kRoomCode), code);
}

// The same match over links of 150 ms each way with up to 60 ms of jitter: both devices end it with the
// same score.
class LaggyMatch : public MatchFlow {
 protected:
  static void SetUpTestSuite() {
    rooms::memory::LinkSettings link;
    link.latency = std::chrono::milliseconds(150);
    link.jitter = std::chrono::milliseconds(60);
    MakeHarness(link);
  }
};

TEST_F(LaggyMatch, BothDevicesAgreeOnTheScoreAndThePositionsAtEveryTurn) {
  StartMatch({});
  int turn = 0;
  for (; turn < app::SoccerScriptedMatch::kMostTurns && !C(kFirst).isGameOver; ++turn) {
    const int shooter = WaitForTurn();
    ASSERT_GE(shooter, 0);
    // Every turn starts from the same positions on both devices, whatever the link did to the last one.
    for (std::size_t e = 0; e < C(kFirst).pucks.size(); ++e) {
      ASSERT_NEAR(glm::length(C(kFirst).pucks[e].body->transform().position() -
                              C(kSecond).pucks[e].body->transform().position()),
                  0.0f, 1e-3f)
          << "turn " << turn << ", entry " << e;
    }
    ASSERT_TRUE(Players().player(shooter).PlayTurn().taken) << "turn " << turn;
    ASSERT_TRUE(Players().WaitForSettle(20)) << "turn " << turn;
    h().Advance(0.5);
    EXPECT_EQ(C(kFirst).playerScore, C(kSecond).opponentScore) << "turn " << turn;
    EXPECT_EQ(C(kFirst).opponentScore, C(kSecond).playerScore) << "turn " << turn;
  }
  ASSERT_TRUE(C(kFirst).isGameOver) << "after " << turn << " turns, score " << C(kFirst).playerScore << "-"
                                    << C(kFirst).opponentScore;
  ASSERT_TRUE(h().AdvanceUntil([] { return C(kSecond).isGameOver; }, 5));
  EXPECT_NE(C(kFirst).IsPlayerWon, C(kSecond).IsPlayerWon);
  EXPECT_EQ(C(kFirst).playerScore, C(kSecond).opponentScore);
  EXPECT_EQ(C(kFirst).opponentScore, C(kSecond).playerScore);
}

}  // namespace
}  // namespace match::testing
