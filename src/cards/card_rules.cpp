/*
 * Computes the deal, the legality of a choice, the result of a trick and the computer's moves from
 * hands of deck indices. Nearly everything rests on hands staying sorted over a deck that groups
 * its suits: DealHands sorts, Insert and Remove keep the order, and SuitRun relies on it to find a
 * suit as one range. The computer's choices build on those ranges and on the beliefs map, which
 * the caller owns and ComputerHit updates. Randomness comes in through the caller's generator, and
 * apart from the deck table nothing is kept between calls.
 */
#include "cards/card_rules.h"

#include <algorithm>
#include <cassert>

#include "core/balance.h"
#include "core/profile_keys.h"

namespace cards::rules {

// Built once on first use and shared afterwards. Values count down within a suit, so index 0 is
// the ace of spades, 12 the two of spades, 13 the ace of hearts and 51 the two of diamonds.
const std::array<Face, DECK_SIZE>& StandardDeck() {
  static const std::array<Face, DECK_SIZE> deck = [] {
    std::array<Face, DECK_SIZE> faces{};
    std::size_t i = 0;
    for (const Suit suit : ALL_SUITS) {
      for (int value = static_cast<int>(CardValue::ACE); value >= static_cast<int>(CardValue::TWO); --value)
        faces[i++] = Face{suit, static_cast<CardValue>(value)};
    }
    return faces;
  }();
  return deck;
}

int DrawTotalCards(engine::Random& random, int low, int high, int deckSize) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. With 52 cards a draw of 60 becomes 52, and a draw of 0 or less becomes 1.
  return std::clamp(random.Range(low, high), 1, std::max(1, deckSize));
}

Deal DealHands(engine::Random& random, int totalCards, bool firstLaunch, int deckSize) {
  assert(deckSize > ACE_OF_SPADES);
  // The loop below ends only when this many different cards are out, so a total above the deck
  // size would never finish.
  const int total = std::clamp(totalCards, 0, deckSize);
  Deal deal;
  std::vector<bool> dealt(static_cast<std::size_t>(deckSize), false);
  int count = 0;
  bool toUser = true;
  if (firstLaunch && total > 0) {
    deal.user.push_back(ACE_OF_SPADES);
    dealt[ACE_OF_SPADES] = true;
    count = 1;
    toUser = false;
  }
  while (count < total) {
    const int card = random.Range(0, deckSize);
    // A card already dealt is drawn again without passing the turn, which keeps the alternation
    // exact: a total of 5 gives the player 3 cards and the computer 2.
    if (dealt[static_cast<std::size_t>(card)]) continue;
    dealt[static_cast<std::size_t>(card)] = true;
    (toUser ? deal.user : deal.computer).push_back(card);
    toUser = !toUser;
    ++count;
  }
  // This ace comes on top of the total, so a deal of 10 can put 11 cards out, and a total of 0
  // still deals one.
  if (!dealt[ACE_OF_SPADES]) (random.Range(0, 2) == 1 ? deal.computer : deal.user).push_back(ACE_OF_SPADES);
  std::sort(deal.user.begin(), deal.user.end());
  std::sort(deal.computer.begin(), deal.computer.end());
  return deal;
}

// Expects a sorted hand and leaves it sorted; appending instead would break the suit runs.
void Insert(Hand& hand, int card) {
  hand.insert(std::upper_bound(hand.begin(), hand.end(), card), card);
}

bool Remove(Hand& hand, int card) {
  const auto at = std::find(hand.begin(), hand.end(), card);
  if (at == hand.end()) return false;
  hand.erase(at);
  return true;
}

bool Contains(const Hand& hand, int card) {
  return std::find(hand.begin(), hand.end(), card) != hand.end();
}

namespace {

const Face& FaceOf(Deck deck, int card) {
  assert(card >= 0 && static_cast<std::size_t>(card) < deck.size());
  return deck[static_cast<std::size_t>(card)];
}

}  // namespace

// Skips to the first card of the suit, then extends while the suit lasts. Hand {0, 5, 14, 20, 30}
// with the standard deck gives hearts the run [2, 4). A suit not held yields first and end both at
// the hand's size, so check for empty before indexing with first.
Run SuitRun(const Hand& hand, Deck deck, Suit suit) {
  Run run;
  std::size_t i = 0;
  while (i < hand.size() && FaceOf(deck, hand[i]).suit != suit) ++i;
  run.first = run.end = i;
  while (run.end < hand.size() && FaceOf(deck, hand[run.end]).suit == suit) ++run.end;
  return run;
}

bool Holds(const Hand& hand, Deck deck, Suit suit) {
  return !SuitRun(hand, deck, suit).empty();
}

int CountOf(const Hand& hand, Deck deck, Suit suit) {
  return static_cast<int>(
      std::count_if(hand.begin(), hand.end(), [&](int card) { return FaceOf(deck, card).suit == suit; }));
}

bool MayChoose(const Hand& hand, Deck deck, std::optional<int> led, int card) {
  if (!Contains(hand, card)) return false;
  if (!led) return true;
  const Suit ledSuit = FaceOf(deck, *led).suit;
  // With a heart led, a club is refused while the hand still has a heart and allowed once it has
  // none.
  return FaceOf(deck, card).suit == ledSuit || !Holds(hand, deck, ledSuit);
}

TrickOutcome Resolve(Deck deck, int led, int answer) {
  const Face& l = FaceOf(deck, led);
  const Face& a = FaceOf(deck, answer);
  // Suit is settled before value: an ace of another suit does not beat a led two.
  if (a.suit != l.suit) return TrickOutcome::kLeaderTakesBoth;
  return static_cast<int>(a.value) > static_cast<int>(l.value) ? TrickOutcome::kFollowerWins
                                                               : TrickOutcome::kLeaderWins;
}

namespace {

// Range leaves out its upper bound, as the run does its end, so [2, 4) picks position 2 or 3. The
// run must not be empty.
int RandomOfRun(const Hand& hand, const Run& run, engine::Random& random) {
  assert(!run.empty());
  return hand[static_cast<std::size_t>(random.Range(static_cast<int>(run.first), static_cast<int>(run.end)))];
}

}  // namespace

std::optional<int> ComputerFollow(const Hand& computer, Deck deck, Suit suit, engine::Random& random) {
  const Run run = SuitRun(computer, deck, suit);
  if (run.empty()) return std::nullopt;
  return RandomOfRun(computer, run, random);
}

int ComputerLead(const Hand& computer, Deck deck, const Beliefs& beliefs, engine::Random& random) {
  assert(!computer.empty());
  std::map<Suit, int> score;
  for (const Suit suit : ALL_SUITS) {
    const auto belief = beliefs.find(suit);
    // A suit missing from the map counts as believed held, so an empty map scores like fresh
    // beliefs.
    const bool held = belief == beliefs.end() || belief->second;
    score[suit] = held ? CountOf(computer, deck, suit) : 0;
  }
  int top = 0;
  for (const auto& [suit, s] : score) top = std::max(top, s);
  const auto tops =
      std::count_if(score.begin(), score.end(), [top](const auto& e) { return e.second == top; });

  if (top > 0 && tops == 1) {
    for (const auto& [suit, s] : score)
      if (s == top) return RandomOfRun(computer, SuitRun(computer, deck, suit), random);
  }
  // Four equal scores above zero mean that the computer holds every suit, so the spade run cannot
  // be empty here.
  if (top > 0 && tops == 4) return RandomOfRun(computer, SuitRun(computer, deck, Suit::SPADE), random);
  // Reached when the player is believed to lack every suit the computer holds; scores no longer
  // help, so the first suit in hand decides.
  if (top == 0) {
    for (const Suit suit : COMPUTER_ORDER) {
      const Run run = SuitRun(computer, deck, suit);
      if (!run.empty()) return RandomOfRun(computer, run, random);
    }
  }
  // Two or three suits share the top. With 4 spades, 4 clubs and 2 hearts, all believed held, the
  // lowest position in the spade run is led, which is its highest spade in the standard deck.
  for (const Suit suit : COMPUTER_ORDER) {
    if (score[suit] == top) return computer[SuitRun(computer, deck, suit).first];
  }
  assert(false && "a hand that is not empty holds some suit");
  return computer.front();
}

int ComputerHit(const Hand& computer, Deck deck, Beliefs& beliefs) {
  assert(!computer.empty());
  for (const Suit suit : COMPUTER_ORDER) {
    const auto belief = beliefs.find(suit);
    const bool lacked = belief != beliefs.end() && !belief->second;
    if (!lacked) continue;
    const Run run = SuitRun(computer, deck, suit);
    if (run.empty()) continue;
    // The player is about to receive a card of this suit, so the belief that it is lacking no
    // longer holds. The fallback below leaves the beliefs as they are.
    beliefs[suit] = true;
    return computer[run.first];
  }
  int best = computer.front();
  for (const int card : computer) {
    // The strict comparison keeps the earliest of equal values, so an ace of spades is given
    // before an ace of hearts.
    if (static_cast<int>(FaceOf(deck, card).value) > static_cast<int>(FaceOf(deck, best).value)) best = card;
  }
  return best;
}

Beliefs FreshBeliefs() {
  Beliefs beliefs;
  for (const Suit suit : ALL_SUITS) beliefs[suit] = true;
  return beliefs;
}

std::size_t FirstBackShown(std::size_t cards, std::size_t backs) {
  // Comparing first keeps the unsigned subtraction from wrapping when there are more cards than
  // backs. With 10 backs, 3 cards start at index 7.
  return cards < backs ? backs - cards : 0;
}

Winner WinnerOf(const Hand& user, const Hand& computer) {
  // The player's hand is tested first, which is what decides the game for the player when both
  // hands are empty.
  if (user.empty()) return Winner::kPlayer;
  if (computer.empty()) return Winner::kComputer;
  return Winner::kNone;
}

int32_t PayWin(engine::Prefs& prefs) {
  return core::ChangeBalance(prefs, core::profile::COINS, WIN_COINS);
}

}  // namespace cards::rules
