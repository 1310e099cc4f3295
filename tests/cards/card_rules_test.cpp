// The card game's rules without a scene: seeded deals, the choice a player has, tricks, and the
// computer's lead, answer and hit against hands written out card by card.
#include "cards/card_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/profile_keys.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace cards {
namespace {

using rules::Beliefs;
using rules::Hand;
using Suit = Card::Suit;
using Value = Card::CardValue;

// The tests call the rule functions directly with plain values: hands as sorted lists of deck
// indices, one belief per suit about whether the player still holds it, and random generators
// built from fixed seeds. Three small helpers build those inputs, and most tests then run a table
// of named cases through one loop. Where a rule picks at random, the call is repeated over many
// seeds and the set of results is compared, so a forbidden card and a card that is never picked
// both fail. The shared deck is constant; hands and beliefs are built inside each test, so no test
// depends on another.
const rules::Deck kDeck = rules::StandardDeck();

// The deck index of a card of the standard deck.
int C(Suit suit, Value value) {
  // The search and the subtraction below use this one deck object, because iterators of two
  // different decks cannot be compared.
  const auto& deck = rules::StandardDeck();
  const auto at = std::find(deck.begin(), deck.end(), rules::Face{suit, value});
  // A missing card fails the test without stopping it, and the function then returns the deck's
  // size, one past the last valid index.
  EXPECT_NE(at, deck.end());
  return static_cast<int>(at - deck.begin());
}

// Takes cards in whatever order reads best and sorts them, as the rules are tested on sorted hands
// only. Sorting by deck index brings each suit together in one run, which the expectations about a
// suit's first card rely on.
Hand H(std::initializer_list<int> cards) {
  Hand hand(cards);
  std::sort(hand.begin(), hand.end());
  return hand;
}

// Starts from beliefs in which every suit still counts and clears the listed ones. An empty list
// therefore gives fresh beliefs.
Beliefs Lacking(const std::vector<Suit>& lacked) {
  Beliefs beliefs = rules::FreshBeliefs();
  for (const Suit suit : lacked) beliefs[suit] = false;
  return beliefs;
}

TEST(CardRules, TheDeckHoldsEachCardOnceWithTheAceOfSpadesFirstAndEachSuitTogether) {
  std::set<std::pair<int, int>> seen;
  for (std::size_t i = 0; i < kDeck.size(); ++i) {
    seen.insert({static_cast<int>(kDeck[i].suit), static_cast<int>(kDeck[i].value)});
    // Rounds the index down to the start of its block of 13: card 30 gives 30 - 4 = 26, so it must
    // share the suit of card 26.
    EXPECT_EQ(kDeck[i].suit, kDeck[i - i % 13].suit) << "card " << i << " lies among its suit";
  }
  // The set drops repeated faces, so one repeat among 52 cards would leave 51.
  EXPECT_EQ(seen.size(), 52u);
  EXPECT_EQ(kDeck[rules::ACE_OF_SPADES], (rules::Face{Suit::SPADE, Value::ACE}));
}

TEST(CardRules, EverySeededDealHoldsTheAceOfSpadesAndTheCardsDrawn) {
  struct Case {
    const char* name;
    int total;
    bool firstLaunch;
  };
  const Case cases[] = {{"42 cards", 42, false},
                        {"42 cards on a first launch", 42, true},
                        {"the fewest", 39, false},
                        {"the most", 45, false},
                        {"the most, first launch", 45, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::size_t> counts;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
      engine::Random random(seed);
      const rules::Deal deal = rules::DealHands(random, c.total, c.firstLaunch);
      // Merges both hands, so a card dealt twice, within a hand or across the two, makes this set
      // smaller than the sum of the hand sizes.
      std::set<int> all(deal.user.begin(), deal.user.end());
      all.insert(deal.computer.begin(), deal.computer.end());
      const std::size_t dealt = deal.user.size() + deal.computer.size();
      ASSERT_EQ(all.size(), dealt) << "seed " << seed << ": no card is dealt twice";
      ASSERT_TRUE(all.count(rules::ACE_OF_SPADES)) << "seed " << seed;
      ASSERT_TRUE(std::is_sorted(deal.user.begin(), deal.user.end()));
      ASSERT_TRUE(std::is_sorted(deal.computer.begin(), deal.computer.end()));
      // The set is ordered, so its last element is the highest index dealt. The ace check above
      // has already shown that the set is not empty.
      ASSERT_TRUE(*all.rbegin() < 52);
      counts.insert(dealt);
      // On a first launch the user gets the ace before the others are dealt in turn, so the total
      // is exact. Of 42 cards 41 remain, the user takes 20 of them and ends with 1 + 41 / 2 = 21;
      // of 45 cards the user ends with 1 + 44 / 2 = 23.
      if (c.firstLaunch) {
        ASSERT_TRUE(rules::Contains(deal.user, rules::ACE_OF_SPADES)) << "seed " << seed;
        ASSERT_EQ(dealt, static_cast<std::size_t>(c.total));
        // The ace, then the alternation from the computer.
        ASSERT_EQ(deal.user.size(), static_cast<std::size_t>(1 + (c.total - 1) / 2));
      } else {
        // The ace is added when the draw missed it; then one side holds one card more than the alternation
        // gave.
        ASSERT_TRUE(dealt == static_cast<std::size_t>(c.total) ||
                    dealt == static_cast<std::size_t>(c.total) + 1);
      }
    }
    // The check for each seed accepts either size, so only the collected sizes show that both
    // happen: for 42 cards the set must be {42, 43}.
    if (!c.firstLaunch) {
      EXPECT_EQ(counts, (std::set<std::size_t>{static_cast<std::size_t>(c.total),
                                               static_cast<std::size_t>(c.total) + 1}))
          << "both a drawn and an added ace occur";
    }
  }
}

TEST(CardRules, TheNumberOfCardsIsDrawnFromItsSettingsAndNeverExceedsTheDeck) {
  std::set<int> drawn;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    engine::Random random(seed);
    // With 39 and 46 as settings there are seven possible totals, and 300 seeds are enough for
    // both ends to turn up.
    drawn.insert(rules::DrawTotalCards(random, 39, 46));
  }
  EXPECT_EQ(*drawn.begin(), 39);
  EXPECT_EQ(*drawn.rbegin(), 45) << "the upper setting is excluded";
  engine::Random random(1);
  EXPECT_EQ(rules::DrawTotalCards(random, 60, 70), 52) << "a setting past the deck deals the deck";
  // With the upper setting excluded, -5 is the only value to draw, and it is raised to one card.
  EXPECT_EQ(rules::DrawTotalCards(random, -5, -4), 1);
}

TEST(CardRules, APlayerHoldingTheLedSuitMustFollowIt) {
  const Hand hand = H({C(Suit::SPADE, Value::KING), C(Suit::SPADE, Value::TWO), C(Suit::HEART, Value::TEN)});
  struct Case {
    const char* name;
    std::optional<int> led;
    int card;
    bool may;
  };
  // Only the suit of the led card matters, and it need not be in the hand. The last case shows
  // that a card must be held even when the player is free to lead anything.
  const Case cases[] = {
      {"nothing led: any card", std::nullopt, C(Suit::HEART, Value::TEN), true},
      {"a spade led: a spade", C(Suit::SPADE, Value::ACE), C(Suit::SPADE, Value::TWO), true},
      {"a spade led: not a heart", C(Suit::SPADE, Value::ACE), C(Suit::HEART, Value::TEN), false},
      {"a club led and none held: any card", C(Suit::CLUB, Value::ACE), C(Suit::HEART, Value::TEN), true},
      {"a card not in the hand", std::nullopt, C(Suit::CLUB, Value::TWO), false},
  };
  for (const Case& c : cases) EXPECT_EQ(rules::MayChoose(hand, kDeck, c.led, c.card), c.may) << c.name;
}

TEST(CardRules, TheHigherCardOfTheLedSuitWinsAndAnotherSuitGoesBackToTheLeader) {
  using O = rules::TrickOutcome;
  struct Case {
    int led;
    int answer;
    O outcome;
  };
  // Values count only within the led suit: the ace of diamonds does not beat the two of clubs. The
  // ace ranks high, so it beats the two of its own suit.
  const Case cases[] = {
      {C(Suit::HEART, Value::NINE), C(Suit::HEART, Value::JACK), O::kFollowerWins},
      {C(Suit::HEART, Value::ACE), C(Suit::HEART, Value::TWO), O::kLeaderWins},
      {C(Suit::CLUB, Value::TWO), C(Suit::DIAMOND, Value::ACE), O::kLeaderTakesBoth},
      {C(Suit::SPADE, Value::TEN), C(Suit::HEART, Value::TEN), O::kLeaderTakesBoth},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rules::Resolve(kDeck, c.led, c.answer), c.outcome) << c.led << "/" << c.answer;
}

TEST(CardRules, TheComputerFollowsWithACardOfTheLedSuitOrNone) {
  // The diamond sorts directly after the clubs, so a choice that ran one card past the end of the
  // club run would show up among the answers.
  const Hand computer = H({C(Suit::CLUB, Value::ACE), C(Suit::CLUB, Value::SEVEN), C(Suit::CLUB, Value::TWO),
                           C(Suit::DIAMOND, Value::FOUR)});
  std::set<int> answers;
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    engine::Random random(seed);
    const std::optional<int> answer = rules::ComputerFollow(computer, kDeck, Suit::CLUB, random);
    ASSERT_TRUE(answer.has_value());
    answers.insert(*answer);
  }
  EXPECT_EQ(answers, (std::set<int>{C(Suit::CLUB, Value::ACE), C(Suit::CLUB, Value::SEVEN),
                                    C(Suit::CLUB, Value::TWO)}))
      << "any club of its run, the first and the last included";
  engine::Random random(1);
  EXPECT_FALSE(rules::ComputerFollow(computer, kDeck, Suit::HEART, random).has_value());
}

TEST(CardRules, TheComputerLeadsFromTheSuitItHoldsMostOfAmongThoseThePlayerHolds) {
  struct Case {
    const char* name;
    Hand computer;
    Beliefs beliefs;
    std::set<int> possible;  // the cards the lead may be
  };
  const int s9 = C(Suit::SPADE, Value::NINE), s3 = C(Suit::SPADE, Value::THREE);
  const int hA = C(Suit::HEART, Value::ACE), h8 = C(Suit::HEART, Value::EIGHT),
            h4 = C(Suit::HEART, Value::FOUR);
  const int cK = C(Suit::CLUB, Value::KING), c5 = C(Suit::CLUB, Value::FIVE);
  const int dQ = C(Suit::DIAMOND, Value::QUEEN), d6 = C(Suit::DIAMOND, Value::SIX);
  // The counts decide each case. In the second, hearts lead with three cards, but the player lacks
  // them, so the two clubs beat the single spade. When all four suits tie, either spade may come;
  // when only two suits tie, a single card is allowed, so the seed must make no difference there.
  const Case cases[] = {
      {"one suit ahead: any of its cards", H({s9, hA, h8, h4, cK}), rules::FreshBeliefs(), {hA, h8, h4}},
      {"the player lacks the longest suit: it no longer counts",
       H({s9, hA, h8, h4, cK, c5}),
       Lacking({Suit::HEART}),
       {cK, c5}},
      {"all four equal: a spade", H({s9, s3, hA, h8, cK, c5, dQ, d6}), rules::FreshBeliefs(), {s9, s3}},
      {"every held suit lacked by the player: a card of the first held, in the computer's order",
       H({hA, h8, dQ, d6}),
       Lacking({Suit::HEART, Suit::DIAMOND}),
       {dQ, d6}},
      {"a tie of clubs and hearts: the first club", H({hA, h8, cK, c5, dQ}), rules::FreshBeliefs(), {cK}},
      {"a tie of hearts and diamonds: the first diamond",
       H({s9, hA, h8, dQ, d6}),
       rules::FreshBeliefs(),
       {dQ}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int> led;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
      engine::Random random(seed);
      led.insert(rules::ComputerLead(c.computer, kDeck, c.beliefs, random));
    }
    EXPECT_EQ(led, c.possible);
  }
}

TEST(CardRules, TheComputerHitsWithASuitThePlayerLacksAndThenBelievesItHeldAgain) {
  const int s2 = C(Suit::SPADE, Value::TWO), hK = C(Suit::HEART, Value::KING),
            h3 = C(Suit::HEART, Value::THREE);
  const int cA = C(Suit::CLUB, Value::ACE), dA = C(Suit::DIAMOND, Value::ACE),
            d9 = C(Suit::DIAMOND, Value::NINE);
  struct Case {
    const char* name;
    Hand computer;
    std::vector<Suit> lacked;
    // An index of -1 stands for the ace of clubs, which the loop fills in.
    int given;
    bool restoresLacked;  // the given card's suit is believed held afterwards
  };
  const Case cases[] = {
      {"a lacked suit it holds: its first card", H({s2, hK, h3, cA}), {Suit::HEART}, hK, true},
      {"spades before hearts", H({s2, hK, cA}), {Suit::HEART, Suit::SPADE}, s2, true},
      {"diamonds before hearts", H({hK, d9}), {Suit::HEART, Suit::DIAMOND}, d9, true},
      {"lacked suits it does not hold: its highest card, the first of equal highest",
       H({s2, cA, dA}),
       {Suit::HEART},
       -1,
       false},
      {"nothing lacked: its highest card", H({s2, h3, d9}), {}, d9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Beliefs beliefs = Lacking(c.lacked);
    // The beliefs are passed to be changed, which is why each case builds its own. The hand is
    // constant here, so giving a card does not take it out; the caller does that.
    const int given = rules::ComputerHit(c.computer, kDeck, beliefs);
    const int expected =
        c.given >= 0 ? c.given : cA;  // the club ace comes before the diamond ace in hand order
    EXPECT_EQ(given, expected);
    const Suit givenSuit = kDeck[static_cast<std::size_t>(given)].suit;
    if (c.restoresLacked) {
      EXPECT_TRUE(beliefs[givenSuit]);
    }
    // Only the suit actually given may be restored. When a spade is given while spades and hearts
    // are lacked, hearts must stay lacked.
    for (const Suit suit : c.lacked) {
      if (suit != givenSuit || !c.restoresLacked) {
        EXPECT_FALSE(beliefs[suit]) << "other beliefs stay";
      }
    }
  }
}

TEST(CardRules, AfterThePlayerFailsToFollowHeartsTheComputerIgnoresThemUntilItGivesOne) {
  // The computer holds far more hearts than anything else.
  Hand computer = H({C(Suit::HEART, Value::ACE), C(Suit::HEART, Value::KING), C(Suit::HEART, Value::SIX),
                     C(Suit::HEART, Value::FIVE), C(Suit::CLUB, Value::NINE)});
  Beliefs beliefs = Lacking({Suit::HEART});  // the player just played another suit on a heart lead
  // Four hearts against one club would make hearts the lead, so the nine of clubs under every seed
  // shows that the belief overrides the count.
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    engine::Random random(seed);
    EXPECT_EQ(rules::ComputerLead(computer, kDeck, beliefs, random), C(Suit::CLUB, Value::NINE));
  }
  // The player leads a spade the computer cannot follow: it gives a heart, and hearts count again.
  const int given = rules::ComputerHit(computer, kDeck, beliefs);
  EXPECT_EQ(kDeck[static_cast<std::size_t>(given)].suit, Suit::HEART);
  // Three hearts remain against one club, so a heart is led only if the hit restored the belief in
  // hearts.
  rules::Remove(computer, given);
  engine::Random random(7);
  EXPECT_EQ(kDeck[static_cast<std::size_t>(rules::ComputerLead(computer, kDeck, beliefs, random))].suit,
            Suit::HEART);
}

TEST(CardRules, OnlyTheLastBacksShowForASmallHand) {
  // The result is the index of the first visible back: with 3 cards and 16 backs, 16 - 3 = 13, so
  // backs 13 to 15 show.
  EXPECT_EQ(rules::FirstBackShown(3, 16), 13u);
  EXPECT_EQ(rules::FirstBackShown(0, 16), 16u) << "an empty hand shows none";
  EXPECT_EQ(rules::FirstBackShown(16, 16), 0u);
  // More cards than backs would give 16 - 40, below zero, so the result stops at 0 and every back
  // shows.
  EXPECT_EQ(rules::FirstBackShown(40, 16), 0u);
}

TEST(CardRules, TheSideWhoseHandEmptiesWinsThePlayerFirst) {
  EXPECT_EQ(rules::WinnerOf({}, {5}), rules::Winner::kPlayer);
  EXPECT_EQ(rules::WinnerOf({}, {}), rules::Winner::kPlayer) << "both emptied by one trick";
  EXPECT_EQ(rules::WinnerOf({5}, {}), rules::Winner::kComputer);
  EXPECT_EQ(rules::WinnerOf({5}, {6}), rules::Winner::kNone);
}

TEST(CardRules, AWinPays250CoinsWithinABalancesRange) {
  struct Case {
    std::optional<int32_t> coins;
    int32_t after;
  };
  // With no stored balance the win is added to a starting 5000. A negative balance counts as zero,
  // so -40 becomes 250 and not 210. Ten below the largest value, adding 250 would overflow, so the
  // balance stops at the maximum.
  const Case cases[] = {{std::nullopt, 5250},
                        {0, 250},
                        {-40, 250},
                        {std::numeric_limits<int32_t>::max() - 10, std::numeric_limits<int32_t>::max()}};
  for (const Case& c : cases) {
    auto prefs = engine::Prefs::OpenInMemory();
    // An empty case writes nothing, so the payment meets a profile without the key, which differs
    // from a stored zero.
    if (c.coins) core::profile::SetInt(*prefs, core::profile::COINS, *c.coins);
    EXPECT_EQ(rules::PayWin(*prefs), c.after);
    EXPECT_EQ(core::profile::GetInt(*prefs, core::profile::COINS), c.after);
  }
}

}  // namespace
}  // namespace cards
