// The carrom board's physical layer through the real scene and pointer events: the slider, aiming and
// the shot, the striker's return, the pockets, the physics coming to an exact stop, and the bookkeeping
// of pucks over many shots.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <random>

#include "app/carrom_scripted_player.h"
#include "carrom_fixture.h"
#include "scenes/carrom_tuning.h"

namespace carrom::testing {
namespace {

namespace tune = scenes::carrom_tuning;

using CarromStriker = CarromTest;

// The pulls of 0.38 and 0.45 bracket the 0.4 threshold without touching it, so float rounding
// cannot decide the result. The second pull also needs the first to have left the turn open.
TEST_F(CarromStriker, APullOfFourTenthsOrLessShootsNothing) {
  CarromDevice& dev = d();
  const glm::vec3 before = dev.PlayingStriker().transform().position();
  dev.Pull({0.0f, -0.38f});
  EXPECT_FALSE(dev.Shot().DotsShown()) << "no line for a short pull";
  dev.Release();
  // Half a second passes before the checks, so a shot that started late would be caught too.
  dev.device.Advance(0.5);
  EXPECT_TRUE(dev.c().isPlayerTurn) << "the gate stays open";
  EXPECT_FALSE(dev.StrikerAnimator().isMoving);
  EXPECT_EQ(dev.PlayingStriker().transform().position(), before);

  // The same pull a little longer shows the line and shoots.
  dev.Pull({0.0f, -0.45f});
  EXPECT_TRUE(dev.Shot().DotsShown());
  dev.Release();
  EXPECT_FALSE(dev.c().isPlayerTurn);
  EXPECT_TRUE(dev.StrikerAnimator().isMoving);
}

TEST_F(CarromStriker, APullPastOneAndAHalfShootsLikeOneAndAHalf) {
  CarromDevice& dev = d();
  // This pull is (0.3, -1.95), about 1.97 long, so it lies well past the 1.5 limit and is not
  // straight up the board: a clamp that bent the direction would show in x and y below.
  dev.Pull({0.3f, -1.5f * 1.3f});
  // The arrow is measured while the pull is still held, because the release ends the aim.
  const float arrowAtLimit = dev.Shot().arrow->transform().localScale().x;
  dev.Release();
  const glm::vec2 longShot = dev.PlayingStriker().GetComponent<engine::Rigidbody2D>()->velocity();

  // The second shot starts from a freshly loaded board, and the striker is looked up again instead
  // of being kept from before the load.
  dev.LoadBoard();
  // The same direction cut to exactly 1.5, about (0.23, -1.48), gives the reference shot.
  const glm::vec2 direction = glm::normalize(glm::vec2(0.3f, -1.5f * 1.3f));
  dev.Pull(direction * 1.5f);
  const float arrowAtClamp = dev.Shot().arrow->transform().localScale().x;
  dev.Release();
  const glm::vec2 clampShot = dev.PlayingStriker().GetComponent<engine::Rigidbody2D>()->velocity();

  // Launch speed is pull length times kShootingPower, so the 1.97 pull must give the speed of 1.5.
  EXPECT_NEAR(glm::length(longShot), 1.5f * tune::kShootingPower, 0.05f);
  EXPECT_NEAR(longShot.x, clampShot.x, 0.05f);
  EXPECT_NEAR(longShot.y, clampShot.y, 0.05f);
  EXPECT_GT(longShot.y, 0.0f) << "the shot goes opposite to the pull";
  EXPECT_NEAR(arrowAtLimit, 4.0f, 0.01f);
  EXPECT_NEAR(arrowAtClamp, 4.0f, 0.01f);
}

TEST_F(CarromStriker, AimingIsRefusedOverAPuckAndWhileTheGateIsClosed) {
  CarromDevice& dev = d();
  engine::GameObject& striker = dev.PlayingStriker();
  engine::GameObject* puck = dev.PucksOf(Color::WHITE).front();
  const glm::vec3 home = puck->transform().position();
  // The puck's centre lands 0.13 from the striker's, close enough for the two to overlap.
  dev.Lay(*puck, glm::vec2(striker.transform().position()) + glm::vec2(0.12f, 0.05f));
  dev.device.Advance(0.1);
  EXPECT_FALSE(dev.Shot().canStrike);
  EXPECT_EQ(striker.GetComponent<engine::SpriteRenderer>()->color, dev.Shot().disabledColor);
  // A pull of 1.0 is long enough to shoot, so only the puck underneath can be the reason for the
  // refusal.
  dev.Shoot({0.0f, -1.0f});
  EXPECT_TRUE(dev.c().isPlayerTurn) << "no shot over a puck";
  EXPECT_FALSE(dev.StrikerAnimator().isMoving);

  dev.Lay(*puck, glm::vec2(home));
  dev.device.Advance(0.1);
  EXPECT_TRUE(dev.Shot().canStrike);
  EXPECT_EQ(striker.GetComponent<engine::SpriteRenderer>()->color, dev.Shot().enabledColor);

  // A shot that passes the turn: the next striker moves in with the gate closed until it arrives.
  dev.Slide(-1.3f);
  // The pull is about 0.54 long, just over the threshold, and sends the striker up and to the left
  // from x = -1.3: a gentle shot that pockets nothing.
  dev.Shoot({0.45f, -0.3f});
  ASSERT_TRUE(dev.AdvanceUntil([&] { return !dev.c().IsPlayerOnePlaying(); }, 15));
  dev.device.Advance(0.3);
  // This guards the next check: if the gate had already opened, the pull would be a legal aim and
  // prove nothing.
  ASSERT_FALSE(dev.c().isPlayerTurn);
  // The second player sits at the top, so their pull away from the board goes towards positive y.
  dev.Pull({0.0f, 1.0f});
  EXPECT_FALSE(dev.Shot().DotsShown()) << "no aim while the striker moves in";
  dev.Release();
  ASSERT_TRUE(dev.WaitForTurn());
  // The refused pull must not be remembered and fired once the gate opens.
  EXPECT_FALSE(dev.StrikerAnimator().isMoving);
}

TEST_F(CarromStriker, TheSliderCarriesTheStrikerWithinItsEnds) {
  CarromDevice& dev = d();
  engine::GameObject& striker = dev.PlayingStriker();
  const float right = dev.PlayingSlider().GetComponent<StrikerMover>()->rightEnd->transform().position().x;
  const float left = dev.PlayingSlider().GetComponent<StrikerMover>()->leftEnd->transform().position().x;
  dev.Slide(0.7f);
  EXPECT_NEAR(striker.transform().position().x, 0.7f, 0.02f);
  EXPECT_NEAR(striker.transform().position().y, -tune::kBoard.baselineY, 1e-4f);
  // 9.0 is far beyond either end, so the striker and the handle must both stop at the end marker
  // itself.
  dev.Slide(9.0f);
  EXPECT_FLOAT_EQ(striker.transform().position().x, right);
  EXPECT_FLOAT_EQ(dev.PlayingSlider().transform().position().x, right);
  dev.Slide(-9.0f);
  EXPECT_FLOAT_EQ(striker.transform().position().x, left);

  // While the slider is held the striker cannot be aimed.
  const glm::vec3 handle = dev.PlayingSlider().transform().position();
  // Only the press is sent, which keeps the slider held until the Release below.
  dev.Pointer(engine::PointerEvent::Kind::kDown, handle);
  EXPECT_FALSE(
      striker.transform().GetChild(0)->gameObject().GetComponent<engine::CircleCollider2D>()->enabled);
  dev.Release();
  EXPECT_TRUE(
      striker.transform().GetChild(0)->gameObject().GetComponent<engine::CircleCollider2D>()->enabled);
}

using CarromPockets = CarromTest;

TEST_F(CarromPockets, APocketedStrikerComesBackAndThePassGoesOn) {
  CarromDevice& dev = d();
  engine::GameObject& striker = dev.PlayingStriker();
  dev.Slide(-2.0f);
  // The direction is taken after the slide, from where the striker really stands, so it holds even
  // if the slider stopped short of -2.0.
  const glm::vec2 towards = glm::normalize(dev.Pocket(0) - glm::vec2(striker.transform().position()));
  dev.Shoot(-towards * 0.55f);
  ASSERT_TRUE(dev.AdvanceUntil([&] { return !striker.GetComponent<engine::CircleCollider2D>()->enabled; }, 5))
      << "the pocket takes the striker";
  // The striker is put on the pocket's centre and does not merely stop near it.
  EXPECT_NEAR(glm::length(glm::vec2(striker.transform().position()) - dev.Pocket(0)), 0.0f, 1e-4f);
  ASSERT_TRUE(dev.WaitForTurn());
  EXPECT_FALSE(dev.c().IsPlayerOnePlaying());
  EXPECT_EQ(dev.TextOf("Carrom/Foul Banner/Panel/Text"), OfflineGameManager::STRIKER_FOUL);
  dev.device.Advance(1.0);
  const auto* animator = striker.GetComponent<OfflineStrikerAnimator>();
  EXPECT_EQ(striker.transform().position(), animator->RestPoint()) << "out at its rest point";
  EXPECT_TRUE(striker.GetComponent<engine::CircleCollider2D>()->enabled);
  // As a trigger the resting striker reports overlaps but does not push pucks that roll through
  // it.
  EXPECT_TRUE(striker.GetComponent<engine::CircleCollider2D>()->isTrigger);
  EXPECT_FLOAT_EQ(striker.transform().localScale().x, tune::kStrikerScale);
}

TEST_F(CarromPockets, ACapturedPuckIsReportedOnceAndAStrikerKnocksPucksIn) {
  CarromDevice& dev = d();
  dev.Slide(-1.3f);
  dev.Shoot({0.45f, -0.3f});
  // The puck is dropped in during the shot, so it counts as captured by that shot and player one
  // keeps the turn.
  dev.Drop(Color::WHITE, 3);
  dev.device.Advance(0.4);
  EXPECT_EQ(dev.c().goaledColors.size(), 1u) << "one report however long it lies in the pocket";
  ASSERT_TRUE(dev.WaitForTurn());
  EXPECT_EQ(dev.c().player->score, 1);
  EXPECT_TRUE(dev.c().IsPlayerOnePlaying());

  // A real pot: a white puck at the lip of the bottom-left pocket, the striker sent straight at it.
  engine::GameObject* puck = dev.PucksOf(Color::WHITE).front();
  dev.Slide(-1.0f);
  const glm::vec2 from = glm::vec2(dev.PlayingStriker().transform().position());
  const glm::vec2 pocket = dev.Pocket(0);
  const glm::vec2 line = glm::normalize(pocket - from);
  // The puck lies on the line from striker to pocket, 0.3 short of it, so a central hit drives it
  // straight in.
  dev.Lay(*puck, pocket - line * 0.3f);
  dev.device.Advance(0.1);
  dev.Shoot(-line * 0.7f);
  ASSERT_TRUE(dev.AdvanceUntil([&] { return !dev.c().goaledColors.empty(); }, 5)) << "the puck drops";
  EXPECT_EQ(dev.c().goaledColors.front().color, Color::WHITE);
  ASSERT_TRUE(dev.WaitForTurn());
  const bool strikerFoul = dev.TextOf("Carrom/Foul Banner/Panel/Text") == OfflineGameManager::STRIKER_FOUL;
  // The striker may follow the puck in, so both endings are accepted. From a score of 1, a clean
  // pot gives 2; a foul gives back the new puck and one more, leaving 0.
  EXPECT_EQ(dev.c().player->score, strikerFoul ? 0 : 2) << "a foul returns the puck and costs a penalty";
  // The nine white pucks add up either way: 7 on the board and 2 scored, or 9 and 0.
  EXPECT_EQ(dev.CountOnBoard(Color::WHITE) + dev.c().player->score, 9);
}

using CarromPhysics = CarromTest;

TEST_F(CarromPhysics, AHardBreakComesToAnExactStopWithinAFewSeconds) {
  CarromDevice& dev = d();
  // The small offset makes the striker hit the pucks slightly off centre, so the break is not a
  // symmetric one.
  dev.Slide(0.05f);
  dev.Shoot({0.0f, -1.5f});
  const double shot = dev.device.time().time;
  ASSERT_TRUE(dev.AdvanceUntil([&] { return !dev.StrikerAnimator().isMoving; }, 10));
  const double settled = dev.device.time().time - shot;
  // The wait above allows 10 seconds, so a break that settles in 6 to 10 fails here with its
  // measured time.
  EXPECT_LT(settled, 6.0) << "the break settles in " << settled << " s";
  int moved = 0;
  for (const core::Puck& p : dev.c().pucks) {
    engine::Rigidbody2D* body = p.puckBody.get();
    ASSERT_NE(body, nullptr);
    // The comparison is exact on purpose: a body still creeping at a tiny speed fails.
    EXPECT_EQ(body->velocity(), glm::vec2(0.0f));
    if (glm::length(glm::vec2(body->transform().position())) > 0.5f) ++moved;
  }
  EXPECT_GT(moved, 5) << "the break spreads the pucks";
  // Nothing is left outside the board.
  for (const core::Puck& p : dev.c().pucks) {
    const glm::vec3 at = p.puckBody->transform().position();
    EXPECT_LE(std::abs(at.x), tune::kBoard.innerHalf);
    EXPECT_LE(std::abs(at.y), tune::kBoard.innerHalf);
  }
}

TEST_F(CarromPhysics, ManyShotsNeverLoseOrDoubleAPuck) {
  CarromDevice& dev = d();
  app::CarromScriptedPlayer sides[2] = {app::CarromScriptedPlayer(7), app::CarromScriptedPlayer(8)};
  // The seeds are fixed, so a failing shot number can be reproduced by running the test again.
  std::mt19937 random(3);
  for (int shot = 0; shot < 40 && !dev.c().isGameOver; ++shot) {
    ASSERT_TRUE(dev.WaitForTurn()) << "shot " << shot;
    // The game can end while the turn is awaited, after the loop condition was checked.
    if (dev.c().isGameOver) break;
    app::CarromScriptedPlayer& side = sides[dev.c().IsPlayerOnePlaying() ? 0 : 1];
    if (shot % 3 == 2) {
      // Now and then a random slide and pull, which pockets the striker or the wrong pucks too.
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      // Player one pulls down and player two pulls up, so the sign flips with the side to move.
      const float forward = dev.c().IsPlayerOnePlaying() ? 1.0f : -1.0f;
      // The pull's y part runs from 0.6 to 1.4, so it is always long enough to shoot; with x up to
      // 0.9 the longest, about 1.66, also exercises the 1.5 limit.
      ASSERT_TRUE(app::CarromScriptedPlayer::Play(
          dev.fleet, 0, 1.45f * u(random),
          {0.9f * u(random), -forward * (0.6f + 0.8f * std::abs(u(random)))}));
    } else {
      ASSERT_TRUE(side.PlayTurn(dev.fleet, 0));
    }
    ASSERT_TRUE(dev.AdvanceUntil([&] { return !dev.StrikerAnimator().isMoving; }, 20)) << "shot " << shot;
    dev.device.Advance(1.2);
    ASSERT_TRUE(dev.WaitForTurn()) << "shot " << shot;
    OfflineGameManager& c = dev.c();
    // A foul returns pucks to the board and lowers the score by as many, so the sum stays 9 after
    // every shot.
    EXPECT_EQ(dev.CountOnBoard(Color::WHITE) + c.player->score, 9) << "shot " << shot;
    EXPECT_EQ(dev.CountOnBoard(Color::BLACK) + c.opponentPlayer->score, 9) << "shot " << shot;
    // The queen is in exactly one state: on the board, pocketed but not yet acquired, or acquired.
    // A sum of 0 means it was lost, 2 that it was counted twice.
    const int queens = dev.CountOnBoard(Color::RED) + (c.queenPuck.get() && !c.queenAcquired ? 1 : 0) +
                       (c.queenAcquired ? 1 : 0);
    EXPECT_EQ(queens, 1) << "shot " << shot;
    EXPECT_TRUE(c.goaledColors.empty() || c.isGameOver) << "shot " << shot;
  }
}

}  // namespace
}  // namespace carrom::testing
