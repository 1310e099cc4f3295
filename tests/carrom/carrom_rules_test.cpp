// The offline carrom rules through the real scene: every shot is slid, pulled and released with pointer
// events, the board settles in the real physics, and the fixture only sets up what lies where (pucks
// taken off the board as if scored earlier, pucks dropping into a pocket while a shot rolls).
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "carrom_fixture.h"
#include "core/level_manager.h"
#include "scenes/carrom_screen.h"
#include "scenes/carrom_tuning.h"

namespace carrom::testing {
namespace {

namespace screen = scenes::carrom_screen;
using M = OfflineGameManager;

struct Shot {
  std::vector<Color> drops;  // pucks that fall into a pocket while the shot rolls
  bool striker = false;      // the striker itself is shot into a pocket
};

struct RulesCase {
  const char* name;
  // The board before the first shot: colour pucks left on it (the others credited to their sides) and the
  // queen.
  int whites = 9;
  int blacks = 9;
  bool queen = true;
  bool queenAlreadyCovered = false;
  std::vector<Shot> shots;  // all played by whoever is to play, starting with Player 1
  // After the last shot has been judged and the next turn is ready (or the match is over).
  int playerScore = 0;
  int opponentScore = 0;
  bool playerOneToPlay = true;
  int onBoard = 19;
  bool queenOnBoard = true;
  bool queenPending = false;  // Player 1's pocketed, uncovered queen, with its token
  bool queenCovered = false;
  std::string_view foulText = "";
  std::string_view queenText = "";  // Player 1's queen text
  std::string_view winner = "";     // the game-over line, empty while the match goes on
};

std::ostream& operator<<(std::ostream& out, const RulesCase& c) {
  return out << c.name;
}

const RulesCase kCases[] = {
    {.name = "nothing pocketed passes the turn", .shots = {{}}, .playerOneToPlay = false},
    {.name = "an opponent puck alone is the opponent's and passes the turn",
     .shots = {{{Color::BLACK}}},
     .opponentScore = 1,
     .playerOneToPlay = false,
     .onBoard = 18},
    {.name = "an own puck scores and keeps the turn",
     .shots = {{{Color::WHITE}}},
     .playerScore = 1,
     .onBoard = 18},
    {.name = "own and opponent pucks together credit both and keep the turn",
     .shots = {{{Color::WHITE, Color::BLACK}}},
     .playerScore = 1,
     .opponentScore = 1,
     .onBoard = 17},
    {.name = "own puck and queen together cover the queen",
     .shots = {{{Color::WHITE, Color::RED}}},
     .playerScore = 1,
     .onBoard = 17,
     .queenOnBoard = false,
     .queenCovered = true,
     .queenText = "Red recovered"},
    {.name = "the queen alone keeps the turn",
     .shots = {{{Color::RED}}},
     .onBoard = 18,
     .queenOnBoard = false,
     .queenPending = true},
    {.name = "the queen alone, then a shot without an own puck, returns the queen",
     .shots = {{{Color::RED}}, {}},
     .playerOneToPlay = false,
     .queenText = "Red not recovered"},
    {.name = "the queen, then an own puck, covers it",
     .shots = {{{Color::RED}}, {{Color::WHITE}}},
     .playerScore = 1,
     .onBoard = 17,
     .queenOnBoard = false,
     .queenCovered = true,
     .queenText = "Red recovered"},
    {.name =
         "the opponent's last puck before the cover is a foul and comes back while the queen is on the board",
     .blacks = 1,
     .shots = {{{Color::BLACK}}},
     .opponentScore = 8,
     .playerOneToPlay = false,
     .onBoard = 11,
     .foulText = M::LAST_PUCK_FOUL},
    {.name = "the own last puck with the queen on the board is a foul with a penalty",
     .whites = 1,
     .shots = {{{Color::WHITE}}},
     .playerScore = 7,
     .playerOneToPlay = false,
     .onBoard = 12,
     .foulText = M::FIRST_RED_FOUL},
    {.name = "the own last puck together with the queen wins",
     .whites = 1,
     .shots = {{{Color::WHITE, Color::RED}}},
     .playerScore = 9,
     .onBoard = 9,
     .queenOnBoard = false,
     .queenCovered = true,
     .queenText = "Red recovered",
     .winner = "Player 1 wins!"},
    {.name = "the striker pocketed is a foul; a side without points pays no penalty",
     .shots = {{{}, true}},
     .playerOneToPlay = false,
     .foulText = M::STRIKER_FOUL},
    {.name = "the striker pocketed by a side with points puts one of its pucks back",
     .whites = 7,
     .shots = {{{}, true}},
     .playerScore = 1,
     .playerOneToPlay = false,
     .onBoard = 18,
     .foulText = M::STRIKER_FOUL},
    {.name = "a foul with the queen pending returns the queen before the penalty",
     .whites = 8,
     .shots = {{{Color::RED}}, {{}, true}},
     .playerScore = 0,
     .playerOneToPlay = false,
     .onBoard = 19,
     .foulText = M::STRIKER_FOUL,
     .queenText = "Red not recovered"},
    {.name = "after the cover only the striker is a foul",
     .whites = 3,
     .blacks = 1,
     .queen = false,
     .queenAlreadyCovered = true,
     .shots = {{{Color::BLACK}}},
     .playerScore = 6,
     .opponentScore = 9,
     .onBoard = 3,
     .queenOnBoard = false,
     .queenCovered = true,
     .winner = "Player 2 wins!"},
    {.name = "both sides reaching the winning score in one shot make Player 1 the winner",
     .whites = 1,
     .blacks = 1,
     .queen = false,
     .queenAlreadyCovered = true,
     .shots = {{{Color::WHITE, Color::BLACK}}},
     .playerScore = 9,
     .opponentScore = 9,
     .onBoard = 0,
     .queenOnBoard = false,
     .queenCovered = true,
     .winner = "Player 1 wins!"},
};

class CarromRules : public CarromTestWithParam<RulesCase> {};

// The striker from the left end of its baseline straight into the nearest pocket.
void ShootStrikerIntoPocket(CarromDevice& d) {
  d.Slide(-2.0f);  // the slider stops at the left end
  const glm::vec3 at = d.PlayingStriker().transform().position();
  const bool bottom = d.c().IsPlayerOnePlaying();
  const glm::vec2 pocket = d.Pocket(bottom ? 0 : 2);
  const glm::vec2 towards = glm::normalize(pocket - glm::vec2(at));
  d.Shoot(-towards * 0.55f);
  EXPECT_TRUE(d.AdvanceUntil([&] { return !d.StrikerAnimator().isMoving; }, 15))
      << "the striker comes to rest";
}

TEST_P(CarromRules, JudgesTheShot) {
  const RulesCase& row = GetParam();
  CarromDevice& dev = d();
  dev.KeepOnBoard(row.whites, row.blacks, row.queen);
  if (row.queenAlreadyCovered) dev.c().queenAcquired = true;

  for (const Shot& shot : row.shots) {
    ASSERT_TRUE(dev.WaitForTurn()) << "a turn is ready for the next shot";
    ASSERT_FALSE(dev.c().isGameOver);
    if (shot.striker) {
      ShootStrikerIntoPocket(dev);
    } else {
      dev.ShotWith(shot.drops);
    }
    // Judged when the board is at rest; a pocketed striker is brought out a second later.
    dev.device.Advance(1.2);
  }
  ASSERT_TRUE(dev.WaitForTurn()) << "the next turn is ready or the match is over";

  M& c = dev.c();
  EXPECT_EQ(c.player->score, row.playerScore);
  EXPECT_EQ(c.opponentPlayer->score, row.opponentScore);
  EXPECT_EQ(dev.TextOf(screen::kLeftScore), std::to_string(row.playerScore));
  EXPECT_EQ(dev.TextOf(screen::kRightScore), std::to_string(row.opponentScore));
  EXPECT_EQ(static_cast<int>(c.pucks.size()), row.onBoard);
  EXPECT_EQ(dev.CountOnBoard(Color::RED), row.queenOnBoard ? 1 : 0);
  EXPECT_EQ(c.player->playerPutQueen, row.queenPending);
  EXPECT_EQ(c.queenAcquired, row.queenCovered);
  EXPECT_EQ(c.queenPuck.get() != nullptr, row.queenPending || (row.queenCovered && !row.queenAlreadyCovered));
  EXPECT_EQ(dev.TextOf(screen::kFoulText), row.foulText);
  EXPECT_EQ(dev.TextOf(screen::kQueenLeftText), row.queenText);
  EXPECT_EQ(c.isGameOver, !row.winner.empty());
  if (!row.winner.empty()) {
    EXPECT_TRUE(dev.Active(screen::kGameOverPanel));
    EXPECT_EQ(dev.TextOf(screen::kWinner), row.winner);
    // The match is over: no turn passes and no striker comes in any more.
    const bool side = c.IsPlayerOnePlaying();
    dev.StartedSounds();
    dev.device.Advance(3.0);
    EXPECT_EQ(c.IsPlayerOnePlaying(), side);
    for (const std::string& sound : dev.StartedSounds()) EXPECT_NE(sound, "player_turn");
    EXPECT_TRUE(dev.Active(screen::kHome)) << "the curtain has closed";
    EXPECT_TRUE(dev.Active(screen::kShare));
    // SHARE hands the board's invitation to the share sheet.
    ASSERT_TRUE(dev.Click(screen::kShare));
    EXPECT_TRUE(dev.Active("Share Via"));
    EXPECT_EQ(dev.TextOf("Share Via/Card/Text/Words"),
              "I'm playing Brevanta.\nDownload today and join me!\nhttps://brevanta.example/play");
    ASSERT_TRUE(dev.Click("Share Via/Card/Close"));
    EXPECT_FALSE(dev.Active("Share Via"));
  } else {
    EXPECT_EQ(c.IsPlayerOnePlaying(), row.playerOneToPlay);
    EXPECT_FALSE(dev.Active(screen::kGameOverPanel));
  }
  // Scores and the board always account for every colour puck.
  EXPECT_EQ(dev.CountOnBoard(Color::WHITE) + c.player->score, 9);
  EXPECT_EQ(dev.CountOnBoard(Color::BLACK) + c.opponentPlayer->score, 9);
}

std::string CaseName(const ::testing::TestParamInfo<RulesCase>& info) {
  std::string name;
  bool upper = true;
  for (const char ch : std::string_view(info.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Shots, CarromRules, ::testing::ValuesIn(kCases), CaseName);

// Pucks sent back to the centre (a foul's own puck and the penalty, the returned queen) while something
// lies there: they once landed inside it and stayed so, and a player saw fewer pucks than were in play.
struct CentreTaken {
  const char* name;
  bool returnedQueen;  // the queen pocketed, then a shot without an own puck; else a foul with a penalty
};

class ReturnedPucks : public CarromTestWithParam<CentreTaken> {};

TEST_P(ReturnedPucks, ComeToRestApartAndSolid) {
  CarromDevice& dev = d();
  std::size_t returning = 0;
  if (GetParam().returnedQueen) {
    ASSERT_TRUE(dev.WaitForTurn());
    dev.ShotWith({Color::RED});
    ASSERT_TRUE(dev.WaitForTurn());
    ASSERT_TRUE(dev.c().player->playerPutQueen);
    // The queen's spot is taken while it waits for its cover.
    dev.Lay(*dev.PucksOf(Color::BLACK).front(), {0.0f, 0.0f});
    dev.device.Advance(0.5);
    dev.ShotWith({});
    returning = 1;
  } else {
    // Player 1's last white with the queen on the centre: a foul; the white and a penalty come back.
    dev.KeepOnBoard(1, 9);
    ASSERT_TRUE(dev.WaitForTurn());
    dev.ShotWith({Color::WHITE});
    returning = 2;
  }
  // Judged, the flights of a second each, and the next striker in.
  ASSERT_TRUE(dev.WaitForTurn());
  dev.device.Advance(1.0);
  ASSERT_EQ(dev.c().pucks.size(), GetParam().returnedQueen ? 19u : 12u);

  std::vector<glm::vec2> centres;
  for (const core::Puck& p : dev.c().pucks) {
    engine::GameObject& object = p.puckcolor->gameObject();
    const auto* collider = object.GetComponent<engine::CircleCollider2D>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->enabled && !collider->isTrigger) << object.name << " is solid again";
    centres.emplace_back(object.transform().position());
  }
  std::size_t nearCentre = 0;
  for (std::size_t a = 0; a < centres.size(); ++a) {
    if (glm::length(centres[a]) < 4 * scenes::carrom_tuning::kPuckRadius) ++nearCentre;
    for (std::size_t b = a + 1; b < centres.size(); ++b) {
      // Pucks at rest against each other may sink into one another by the physics' slop; a puck inside
      // another lies a whole radius or more in.
      EXPECT_GE(glm::length(centres[a] - centres[b]), 2 * scenes::carrom_tuning::kPuckRadius - 0.01f)
          << "pucks " << a << " and " << b << " overlap at (" << centres[a].x << ", " << centres[a].y << ")";
    }
  }
  EXPECT_GE(nearCentre, returning + 1) << "the returned pucks lie beside what holds the centre";
}

INSTANTIATE_TEST_SUITE_P(CentreTaken, ReturnedPucks,
                         ::testing::Values(CentreTaken{"AFoulsOwnPuckAndPenaltyOnTheQueen", false},
                                           CentreTaken{"TheReturnedQueenOnABlackPuck", true}),
                         [](const ::testing::TestParamInfo<CentreTaken>& c) { return c.param.name; });

using CarromTurns = CarromTest;

TEST_F(CarromTurns, NothingPocketedPassesAfterTwoSecondsAndTheClockPassesAtOnce) {
  CarromDevice& dev = d();
  dev.Slide(-1.3f);
  dev.Shoot({0.45f, -0.3f});
  ASSERT_TRUE(dev.AdvanceUntil([&] { return !dev.StrikerAnimator().isMoving; }, 15));
  dev.device.Advance(1.9);
  EXPECT_TRUE(dev.c().IsPlayerOnePlaying()) << "the turn waits two seconds";
  dev.device.Advance(0.2);
  EXPECT_FALSE(dev.c().IsPlayerOnePlaying()) << "then passes";
  ASSERT_TRUE(dev.WaitForTurn());
  EXPECT_EQ(dev.c().opponentLoader.get(), dev.c().currentLoader.get()) << "Player 2's clock runs";

  // Player 2 lets the clock run out: the turn passes the moment it does.
  const double begun = dev.c().startTime;
  ASSERT_TRUE(dev.AdvanceUntil([&] { return dev.device.time().time > begun + 29.9; }, 40));
  EXPECT_FALSE(dev.c().IsPlayerOnePlaying());
  ASSERT_TRUE(dev.AdvanceUntil([&] { return dev.c().IsPlayerOnePlaying(); }, 0.3))
      << "the expired clock passes the turn without the two-second wait";
  EXPECT_FALSE(dev.c().isPlayerTurn) << "no striker can be shot until the next one has arrived";
}

TEST_F(CarromTurns, AClockThatRunsOutDuringAShotWaitsForTheBoardToSettle) {
  CarromDevice& dev = d();
  core::LevelManager* settings = core::LevelManager::instance.GetFor(dev.device);
  ASSERT_NE(settings, nullptr);
  const float turnTime = settings->turnTime;
  settings->turnTime = 2.0f;
  dev.LoadBoard();
  // A hard shot that is still rolling when the short clock runs out.
  dev.Slide(1.3f);
  dev.Shoot({0.2f, -1.4f});
  ASSERT_TRUE(dev.StrikerAnimator().isMoving);
  int passes = 0;
  bool playerOne = dev.c().IsPlayerOnePlaying();
  const auto watch = [&] {
    if (dev.c().IsPlayerOnePlaying() != playerOne) {
      ++passes;
      playerOne = !playerOne;
    }
  };
  const double expiry = dev.c().startTime + 2.1;
  dev.AdvanceUntil(
      [&] {
        watch();
        return dev.device.time().time > expiry;
      },
      5);
  settings->turnTime = turnTime;  // the next turn has all its time
  ASSERT_TRUE(dev.c().playerStrikerAnimator->isMoving) << "the clock ran out while the shot rolled";
  const bool ready = dev.AdvanceUntil(
      [&] {
        watch();
        return dev.c().isPlayerTurn;
      },
      15);
  ASSERT_TRUE(ready);
  EXPECT_FALSE(dev.c().playerStrikerAnimator->isMoving) << "the shot is over before a turn opens";
  for (const core::Puck& p : dev.c().pucks)
    EXPECT_EQ(p.puckBody->velocity(), glm::vec2(0.0f)) << "no turn opens while the board still moves";
  dev.AdvanceUntil(
      [&] {
        watch();
        return false;
      },
      6);
  EXPECT_LE(passes, 1) << "the shot is judged once";
}

TEST_F(CarromTurns, QuitPanelAndLeavingForTheMenu) {
  CarromDevice& dev = d();
  ASSERT_TRUE(dev.Click(screen::kQuit));
  EXPECT_TRUE(dev.Active(screen::kQuitPanel));
  EXPECT_EQ(dev.StartedSounds(), std::vector<std::string>{"click"});
  ASSERT_TRUE(dev.Click(screen::kStay));
  EXPECT_FALSE(dev.Active(screen::kQuitPanel));
  EXPECT_TRUE(dev.c().isPlayerTurn) << "the match goes on";
  ASSERT_TRUE(dev.Click(screen::kQuit));
  ASSERT_TRUE(dev.Click(screen::kLeave));
  dev.device.Tick(kFrame);
  EXPECT_EQ(dev.device.activeSceneName(), "menu");
  EXPECT_EQ(OfflineGameManager::Instance.GetFor(dev.device), nullptr) << "the controller counts as absent";
}

}  // namespace
}  // namespace carrom::testing
