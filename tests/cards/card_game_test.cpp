// The card game on its real scene, clock and input: seeded deals played through taps on the cards, DEAL
// and the hints' buttons, against the computer's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "cards/card_rules.h"
#include "cards_fixture.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"

namespace cards::testing {
namespace {

using Suit = Card::Suit;

// A card is an index into the deck, not a value of its own. The cast turns -1, the mark for "no
// card", into a huge index, so callers must know that the card is 0 or above.
Suit SuitOf(const GameManager& c, int card) {
  return c.deck()[static_cast<std::size_t>(card)].suit;
}
// The enum becomes an int so that Resolution can compare two cards of one suit with a plain
// greater-than.
int ValueOf(const GameManager& c, int card) {
  return static_cast<int>(c.deck()[static_cast<std::size_t>(card)].value);
}

// Every hand card has its object in its suit's column, and the columns hold nothing else.
void ExpectHandOnTable(CardsDevice& d) {
  GameManager& c = d.c();
  std::size_t inColumns = 0;
  // Equal totals here and the parent check below work together: if each hand card hangs in its own
  // suit's column and the counts agree, no column has room for a stray object.
  for (const Suit suit : rules::ALL_SUITS) inColumns += c.Area(suit)->transform().childCount();
  EXPECT_EQ(inColumns, c.usercards.size());
  for (const int card : c.usercards) {
    const engine::GameObject* object = c.UserCardObject(card);
    ASSERT_NE(object, nullptr) << "card " << card;
    EXPECT_EQ(object->transform().parent(), &c.Area(SuitOf(c, card))->transform());
  }
}

TEST(CardGame, AFirstLaunchWalksThroughTheHintsAndThePlayerLeadsTheAceOfSpades) {
  CardsDevice d(3);
  d.LoadTable(/*firstLaunch=*/true);
  GameManager& c = d.c();
  // Both flags are read while the first panel is still open, so loading the table must clear them,
  // not finishing the hints.
  EXPECT_EQ(core::profile::GetInt(d.device.prefs(), core::profile::FIRST_LAUNCH), 0)
      << "a first launch is once";
  EXPECT_EQ(core::profile::GetInt(d.device.prefs(), core::profile::SHOW_HELP), 0);
  ASSERT_TRUE(d.Shown(paths::kHelpPanel));
  EXPECT_TRUE(c.usercards.empty()) << "nothing is dealt before the hints' BEGIN";

  ASSERT_TRUE(d.Tap(paths::kHelpNext));
  ASSERT_TRUE(d.Shown(paths::kCardHelpPanel));
  ASSERT_TRUE(d.Tap(paths::kCardHelpBegin));
  ASSERT_TRUE(d.AdvanceUntil([&] { return d.Shown(paths::kHandHelpPanel); }, 5));
  ExpectHandOnTable(d);
  EXPECT_TRUE(rules::Contains(c.usercards, rules::ACE_OF_SPADES));
  EXPECT_EQ(static_cast<int>(c.usercards.size() + c.comcards.size()), c.TOTAL_CARDS);

  // The hint covers the table: a tap on a card chooses nothing.
  ASSERT_TRUE(d.TapCard(c.usercards.back()));
  // The tap itself succeeded above, so only lastCard, still -1, shows that the hint kept it from
  // the card.
  EXPECT_EQ(c.lastCard, -1);
  ASSERT_TRUE(d.Tap(paths::kHandHelpOk));
  ASSERT_TRUE(d.Tap(paths::kAceHelpOk));
  EXPECT_EQ(c.lastCard, rules::ACE_OF_SPADES) << "the ace hint chooses the ace";
  EXPECT_FLOAT_EQ(c.UserCardObject(rules::ACE_OF_SPADES)->transform().localPosition().x,
                  GameManager::CHOSEN_SHIFT);
  ASSERT_TRUE(d.Tap(paths::kDealHelpOk));
  EXPECT_TRUE(d.Shown(paths::kDealDialog));

  // Copied before DEAL, because the computer's answer leaves its hand and the check for a spade
  // must see the hand it chose from.
  const rules::Hand computerBefore = c.comcards;
  ASSERT_TRUE(d.Tap(paths::kDeal));
  EXPECT_FALSE(d.Shown(paths::kDealDialog));
  EXPECT_EQ(c.thrownCard, rules::ACE_OF_SPADES);
  EXPECT_FALSE(rules::Contains(c.usercards, rules::ACE_OF_SPADES));
  // Without a spade the computer would hit instead of following, both cards would return to the
  // player, and the wait below for two cards out of play would run out.
  ASSERT_TRUE(rules::Holds(computerBefore, c.deck(), Suit::SPADE)) << "seed 3 gives the computer a spade";
  ASSERT_TRUE(d.AdvanceUntil([&] { return c.outOfPlay.size() == 2; }, 3));
  // The led card goes out of play first and the answer second, so back() is the computer's card.
  EXPECT_EQ(SuitOf(c, c.outOfPlay.back()), Suit::SPADE) << "the computer follows suit";
  // The ace is higher: the player leads next, the first time after the lead hint.
  ASSERT_TRUE(d.AdvanceUntil([&] { return d.Shown(paths::kUserTurnPanel); }, 5));
  EXPECT_EQ(core::profile::GetInt(d.device.prefs(), core::profile::USER_TURN), 0);
  // The turn is held back while the lead hint is open; playerTurn becomes true only after its OK.
  EXPECT_FALSE(c.playerTurn);
  ASSERT_TRUE(d.Tap(paths::kUserTurnOk));
  EXPECT_TRUE(c.playerTurn);
  EXPECT_EQ(c.thrownCard, -1) << "nothing led: the player leads";
}

TEST(CardGame, ALaterLaunchDealsAtOnceAndTheHolderOfTheAceOfSpadesOpens) {
  bool playerOpened = false, computerOpened = false;
  std::set<int> extra;  // cards dealt beyond TOTAL_CARDS: the ace added to a draw that missed it
  // One device serves all twelve loads, so its generator runs on from deal to deal. A new device
  // with seed 1 inside the loop would start the generator over each time.
  CardsDevice d(1);
  // Each load deals anew from the device's seeded generator.
  for (int deal = 1; deal <= 12; ++deal) {
    SCOPED_TRACE("deal " + std::to_string(deal));
    d.LoadTable();
    GameManager& c = d.c();
    EXPECT_FALSE(d.Shown(paths::kHelpPanel));
    // When the computer holds the ace, this wait also spans its opening lead, so thrownCard is
    // already set when the hands are counted.
    ASSERT_TRUE(d.AdvanceUntil([&] { return c.playerTurn; }, 6));
    ExpectHandOnTable(d);
    EXPECT_EQ(d.TextOf(paths::kMessage), std::string(GameManager::NOT_ALL_DEALT));
    // A card the computer has led is in neither hand. If it opens with the ace from a plain deal,
    // the hands hold TOTAL_CARDS - 1 and this 1 makes the difference 0.
    const int onTable = c.thrownCard >= 0 ? 1 : 0;
    const int dealt = static_cast<int>(c.usercards.size() + c.comcards.size()) + onTable;
    extra.insert(dealt - c.TOTAL_CARDS);
    if (rules::Contains(c.usercards, rules::ACE_OF_SPADES)) {
      playerOpened = true;
      EXPECT_EQ(c.lastCard, rules::ACE_OF_SPADES) << "the ace is chosen for the opening lead";
      EXPECT_EQ(c.thrownCard, -1);
    } else {
      computerOpened = true;
      EXPECT_EQ(c.thrownCard, rules::ACE_OF_SPADES) << "the computer opens with the ace";
      EXPECT_TRUE(c.userTurn);
    }
  }
  EXPECT_TRUE(playerOpened && computerOpened) << "both sides hold the ace in some deal";
  EXPECT_TRUE(std::all_of(extra.begin(), extra.end(), [](int e) { return e == 0 || e == 1; }));
}

TEST(CardGame, APlayerHoldingTheLedSuitCannotChooseAnotherAndSeesTheSuitsMessage) {
  CardsDevice d(1);
  // The seed varies only the scripted player; the deals come from the device. The first game that
  // reaches the wanted position is checked and ends the test, and the others are passed over.
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    d.LoadTable();
    GameManager& c = d.c();
    app::CardsScriptedPlayer player(seed);
    // Play on until the computer has led a suit the player holds beside another.
    const auto ready = [&] {
      // An open turn with a card on the table is not enough: userTurn tells that the computer led
      // it and the player has to answer.
      if (!c.playerTurn || c.PanelOpen() || c.thrownCard < 0 || !c.userTurn) return false;
      const Suit led = SuitOf(c, c.thrownCard);
      // Holding the led suit, but not only that suit, guarantees that both searches below find a
      // card. With five cards and two of the led suit, three remain for the forbidden choice.
      return rules::Holds(c.usercards, c.deck(), led) &&
             rules::CountOf(c.usercards, c.deck(), led) < static_cast<int>(c.usercards.size());
    };
    for (int step = 0; step < 4000 && !c.isGameOver && !ready(); ++step) {
      // When the scripted player does nothing, the loop moves the clock itself; otherwise the game
      // would stand still until the step limit.
      if (!player.Act(d.device, d.Frame())) d.device.Tick(kFrame);
    }
    if (!ready()) continue;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Suit led = SuitOf(c, c.thrownCard);
    const int other =
        *std::find_if(c.usercards.begin(), c.usercards.end(), [&](int k) { return SuitOf(c, k) != led; });
    const int follow =
        *std::find_if(c.usercards.begin(), c.usercards.end(), [&](int k) { return SuitOf(c, k) == led; });
    const rules::Hand hand = c.usercards;

    ASSERT_TRUE(d.TapCard(other));
    EXPECT_EQ(c.lastCard, -1) << "another suit cannot be chosen";
    // The refused tap and the empty DEAL give different messages, so this one must be read before
    // DEAL replaces it.
    EXPECT_EQ(c.dealMessage->text, std::string(GameManager::SelectSuitMessage(led)));
    ASSERT_TRUE(d.Tap(paths::kDeal));
    EXPECT_EQ(c.usercards, hand) << "DEAL with nothing chosen plays nothing";
    EXPECT_EQ(c.dealMessage->text, std::string(GameManager::DealSuitMessage(led)));
    ASSERT_TRUE(d.TapCard(follow));
    EXPECT_EQ(c.lastCard, follow);
    ASSERT_TRUE(d.Tap(paths::kDeal));
    EXPECT_EQ(c.lastUserCard, follow);
    return;
  }
  FAIL() << "no seeded game reached a lead the player could follow";
}

// The rules every trick of a game must keep, checked frame by frame while the scripted player plays.
class Referee {
 public:
  // The first snapshot is taken here so that the first Frame already has an earlier state to
  // compare with.
  explicit Referee(GameManager& c) : c_(c) { Take(prev_); }

  // Must run after every single tick. Leads and resolutions are found as differences between two
  // neighbouring snapshots, and a trick count that jumped by two would go unchecked. prev_ is
  // replaced last because the checks need the state before the change.
  void Frame() {
    Snapshot now;
    Take(now);
    CheckCards(now);
    if (prev_.thrown < 0 && now.thrown >= 0) Lead(now);
    if (now.tricks == prev_.tricks + 1) Resolution(now);
    prev_ = now;
  }

  // Names of the outcomes met so far. Eight different ones can be recorded; the game test gathers
  // them over several games and requires six.
  std::set<std::string> seen;

 private:
  struct Snapshot {
    int thrown = -1, lastUser = -1, lastComp = -1, tricks = 0;
    bool userTurn = false;
    rules::Hand user, com;
    rules::Beliefs beliefs;
    std::vector<int> outOfPlay;
  };
  // kAnyone stands until the first trick resolves, so the opening lead is not judged.
  enum class Side { kAnyone, kPlayer, kComputer };

  void Take(Snapshot& s) const {
    // The values fill Snapshot in the order of its fields. The first four are all ints, so
    // swapping two of them would still compile and quietly mislead the checks.
    s = {c_.thrownCard, c_.lastUserCard, c_.lastCompCard,        c_.tricks,   c_.userTurn,
         c_.usercards,  c_.comcards,     c_.userSuitAvailablity, c_.outOfPlay};
  }

  // Every card must be in exactly one place: a hand, the cards out of play, or the last card of
  // either side. The thrown card is not added, since a led card is already counted as its side's
  // last card and would appear twice.
  void CheckCards(const Snapshot& s) {
    std::multiset<int> all(s.user.begin(), s.user.end());
    all.insert(s.com.begin(), s.com.end());
    all.insert(s.outOfPlay.begin(), s.outOfPlay.end());
    for (const int card : {s.lastUser, s.lastComp})
      if (card >= 0) all.insert(card);
    for (const int card : all) ASSERT_EQ(all.count(card), 1u) << "card " << card << " is in two places";
    // The total is learned from the first snapshot with a player's hand, not taken from
    // TOTAL_CARDS, because a deal may hold one card more. Cards dealt in a later frame would be
    // reported as made.
    if (!dealt_ && !s.user.empty()) dealt_ = all.size();
    if (dealt_) {
      ASSERT_EQ(all.size(), *dealt_) << "a card was lost or made";
    }
  }

  void Lead(const Snapshot& now) {
    // userTurn means that the player is to answer, so a card thrown while it is true was led by
    // the computer.
    const Side leader = now.userTurn ? Side::kComputer : Side::kPlayer;
    if (next_ != Side::kAnyone) {
      EXPECT_EQ(leader, next_) << "trick " << now.tricks << ": the wrong side led";
    }
    if (leader != Side::kComputer) return;
    // The computer never leads a suit it believes the player lacks while it holds one it believes held.
    const Suit suit = SuitOf(c_, now.thrown);
    // Beliefs and hand come from the snapshot before the lead, the state the computer chose from.
    // If it leads hearts while believing the player has none, it must hold no card of any suit it
    // still believes the player has.
    if (!prev_.beliefs.at(suit)) {
      for (const Suit s : rules::ALL_SUITS) {
        if (prev_.beliefs.at(s)) {
          EXPECT_EQ(rules::CountOf(prev_.com, c_.deck(), s), 0);
        }
      }
      seen.insert("led a suit the player lacks");
    }
  }

  // Judges a finished trick from the snapshot before it, since the cards have already moved in the
  // new one, and sets next_ for the following Lead. There, userTurn false means the player led.
  void Resolution(const Snapshot& now) {
    if (!prev_.userTurn) {
      const int led = prev_.lastUser;
      const Suit suit = SuitOf(c_, led);
      // Two more cards out of play mean the suit was followed. The higher value leads next: a 9
      // answered by an 11 gives the lead to the computer.
      if (now.outOfPlay.size() == prev_.outOfPlay.size() + 2) {
        const int answer = now.outOfPlay.back();
        EXPECT_EQ(SuitOf(c_, answer), suit) << "the computer follows the player's suit";
        next_ = ValueOf(c_, answer) > ValueOf(c_, led) ? Side::kComputer : Side::kPlayer;
        seen.insert(next_ == Side::kPlayer ? "player's lead won" : "computer's answer won");
      } else {
        EXPECT_FALSE(rules::Holds(prev_.com, c_.deck(), suit))
            << "the computer hits only when it cannot follow";
        // ComputerHit is run again on a copy of the earlier beliefs and the earlier hand. It
        // yields the card the computer must have given and the beliefs it must now have, which
        // holds only while the same input gives the same card.
        rules::Beliefs expected = prev_.beliefs;
        const int given = rules::ComputerHit(prev_.com, c_.deck(), expected);
        EXPECT_TRUE(rules::Contains(now.user, given) && rules::Contains(now.user, led))
            << "both cards come back";
        // The led card had already left the hand, so both cards add to it: four cards after the
        // lead become six.
        EXPECT_EQ(now.user.size(), prev_.user.size() + 2);
        EXPECT_EQ(now.beliefs, expected);
        next_ = Side::kPlayer;
        seen.insert("player took both back");
        // The earlier beliefs are asked, because the hit may have changed the current ones.
        if (!prev_.beliefs.at(SuitOf(c_, given))) seen.insert("gave a suit the player lacked");
      }
    } else {
      const int led = prev_.thrown, answer = prev_.lastUser;
      if (SuitOf(c_, answer) == SuitOf(c_, led)) {
        EXPECT_EQ(now.outOfPlay.size(), prev_.outOfPlay.size() + 2);
        next_ = ValueOf(c_, answer) > ValueOf(c_, led) ? Side::kPlayer : Side::kComputer;
        seen.insert(next_ == Side::kPlayer ? "player's answer won" : "computer's lead won");
      } else {
        EXPECT_TRUE(rules::Contains(now.com, led) && rules::Contains(now.com, answer))
            << "both cards go back";
        // The suit marked as lacking is the led one, which the player failed to follow, not the
        // suit of the card given instead.
        EXPECT_FALSE(now.beliefs.at(SuitOf(c_, led)))
            << "the computer now believes the player lacks the suit";
        next_ = Side::kComputer;
        seen.insert("computer took both back");
      }
    }
  }

  GameManager& c_;
  Snapshot prev_;
  std::optional<std::size_t> dealt_;
  // Written by Resolution and read by the next Lead; a new Referee for each game starts it afresh,
  // along with the card total.
  Side next_ = Side::kAnyone;
};

TEST(CardGame, WholeSeededGamesKeepEveryRuleAndPayTheWinner) {
  std::set<std::string> seen;
  std::set<bool> winners;
  CardsDevice d(1);
  d.LoadTable();
  // Stops early once both sides have won and all eight outcomes were seen; otherwise it plays at
  // most eight games.
  for (std::uint64_t seed = 1; seed <= 8 && (winners.size() < 2 || seen.size() < 8); ++seed) {
    SCOPED_TRACE("game " + std::to_string(seed));
    GameManager& c = d.c();
    // The device and its profile last through all the games, so coins and XP add up and each game
    // is measured from its own start.
    const int32_t coins = d.Coins();
    const int32_t xp = core::profile::GetInt(d.device.prefs(), core::profile::XP);
    app::CardsScriptedPlayer player(seed * 7);
    Referee referee(c);
    // Handed to the scripted player as well, so frames that pass inside Act are refereed like
    // those the loop ticks itself.
    const std::function<void()> frame = [&] {
      d.device.Tick(kFrame);
      referee.Frame();
    };
    for (int step = 0; step < 200000 && !c.isGameOver; ++step) {
      if (!player.Act(d.device, frame)) frame();
      // A failed ASSERT in the Referee leaves only the Referee's own method, so the test has to
      // look for it here and stop.
      if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(c.isGameOver) << "the game ends";
    seen.insert(referee.seen.begin(), referee.seen.end());
    const bool won = c.playerWon.value();
    winners.insert(won);
    EXPECT_EQ(won, c.usercards.empty());
    d.Advance(3.5);
    ASSERT_TRUE(d.Shown(paths::kGameOverPanel));
    EXPECT_EQ(d.TextOf(paths::kGameOverCoins), won ? "250 coins" : "0 coins");
    EXPECT_EQ(d.Coins(), won ? coins + 250 : coins);
    EXPECT_EQ(d.Shown(paths::kTrophy), won);
    EXPECT_EQ(d.TextOf(paths::kGameOverXp), "50 XP") << "the panel shows the XP the game grants";
    EXPECT_EQ(core::profile::GetInt(d.device.prefs(), core::profile::XP), xp + 50);
    // Replay deals the next game.
    ASSERT_TRUE(d.Tap(paths::kReplay));
    d.Advance(0.2);
    // The table is asked of the device again, so the check does not depend on c still being the
    // current table after Replay.
    ASSERT_FALSE(app::CardTable(d.device)->isGameOver);
  }
  EXPECT_EQ(winners.size(), 2u) << "both the player and the computer win some seeded game";
  for (const char* outcome : {"player's lead won", "computer's answer won", "player took both back",
                              "player's answer won", "computer's lead won", "computer took both back"})
    EXPECT_TRUE(seen.count(outcome)) << outcome;
}

}  // namespace
}  // namespace cards::testing

namespace cards::testing {
namespace {

TEST(CardGame, TheTutorialModeShowsEveryHintAndItsOwnQuitTextsAndQuitLeadsToTheMenu) {
  CardsDevice d(5);
  core::profile::SetInt(d.device.prefs(), core::profile::FIRST_LAUNCH, 0);
  core::profile::SetInt(d.device.prefs(), core::profile::USER_TURN, 0);
  {
    engine::DeviceScope scope(d.device);
    ASSERT_NE(core::LevelManager::instance.GetFor(d.device), nullptr);
    // Set before the table loads, and within the device's scope, so that the loading scene finds
    // the tutorial mode.
    core::LevelManager::instance.GetFor(d.device)->setGameMode(core::LevelManager::GameMode::HELP_MODE);
  }
  d.LoadTable(/*firstLaunch=*/true);
  GameManager& c = d.c();
  EXPECT_TRUE(d.Shown(paths::kHelpPanel)) << "the tutorial always starts with the hints";
  // USER_TURN was set to 0 above, the value the first-launch test finds once the lead hint has
  // appeared, yet here the hint must still be pending.
  EXPECT_FALSE(c.userTurnHelpShown) << "every hint is pending in the tutorial";
  for (const std::string_view button : {paths::kHelpNext, paths::kCardHelpBegin}) ASSERT_TRUE(d.Tap(button));
  ASSERT_TRUE(d.AdvanceUntil([&] { return d.Shown(paths::kHandHelpPanel); }, 5));
  for (const std::string_view button : {paths::kHandHelpOk, paths::kAceHelpOk, paths::kDealHelpOk})
    ASSERT_TRUE(d.Tap(button));

  ASSERT_TRUE(d.Tap(paths::kQuit));
  ASSERT_TRUE(d.Shown(paths::kQuitDialog));
  EXPECT_EQ(d.TextOf(paths::kQuitMessage), std::string(GameManager::TUTORIAL_QUIT_MESSAGE));
  EXPECT_EQ(d.TextOf(std::string(paths::kQuitLeave) + "/Label"),
            std::string(GameManager::TUTORIAL_QUIT_BUTTON));
  ASSERT_TRUE(d.Tap(paths::kQuitCancel));
  EXPECT_FALSE(d.Shown(paths::kQuitDialog));
  // Opened a second time after Cancel, so the dialog must still work when the player has once
  // chosen to stay.
  ASSERT_TRUE(d.Tap(paths::kQuit));
  ASSERT_TRUE(d.Tap(paths::kQuitLeave));
  d.Advance(0.1);
  EXPECT_EQ(d.device.activeSceneName(), "menu");
}

}  // namespace
}  // namespace cards::testing

namespace cards::testing {
namespace {

TEST(CardGame, ATallScreenBringsTheColumnsTogetherAndEveryCardStaysInView) {
  CardsDevice d(2, 450, 1000);
  d.LoadTable();
  ASSERT_TRUE(d.WaitForTurn());
  GameManager& c = d.c();
  // The order must match TALL_AREA_X, which is read with the same index.
  const Suit suits[] = {Suit::SPADE, Suit::HEART, Suit::CLUB, Suit::DIAMOND};
  for (int i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(c.Area(suits[i])->transform().position().x, GameManager::TALL_AREA_X[i]);
  for (const int card : c.usercards) {
    // Empty when there is no point to tap, so it is asserted before the coordinates are read and
    // compared with the 450 by 1000 screen.
    const std::optional<glm::vec2> at = app::CardTapPoint(d.device, *c.UserCardObject(card));
    ASSERT_TRUE(at.has_value());
    EXPECT_TRUE(at->x > 0 && at->x < 450 && at->y > 0 && at->y < 1000) << "card " << card;
  }
}

}  // namespace
}  // namespace cards::testing
