#pragma once
// The rules of the card game as plain code, without a scene: the deal, which card a player may choose,
// who wins a trick, and how the computer leads, follows and gives cards away. The game controller
// (game_manager.h) presents them; these functions only compute.
//
// A hand is a list of deck indices kept sorted ascending. The deck puts the ace of spades at index 0 and
// the 13 cards of each suit together, so a sorted hand holds each suit as one run: its "first" card is
// the one at the lowest position, its "last" card the one at the highest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "cards/card.h"
#include "platform/engine.h"

namespace engine {
class Prefs;
}

namespace cards::rules {

using Suit = Card::Suit;
using CardValue = Card::CardValue;

// What a deck template shows.
struct Face {
  Suit suit = Suit::SPADE;
  CardValue value = CardValue::ACE;
  friend bool operator==(const Face&, const Face&) = default;
};
using Deck = std::span<const Face>;
using Hand = std::vector<int>;
// Whether the computer believes the player still holds each suit.
using Beliefs = std::map<Suit, bool>;

inline constexpr int ACE_OF_SPADES = 0;
inline constexpr int DECK_SIZE = 52;
inline constexpr int SUIT_SIZE = 13;
// Where the computer looks first when several suits would do.
inline constexpr std::array<Suit, 4> COMPUTER_ORDER = {Suit::SPADE, Suit::CLUB, Suit::DIAMOND, Suit::HEART};
inline constexpr std::array<Suit, 4> ALL_SUITS = {Suit::SPADE, Suit::HEART, Suit::CLUB, Suit::DIAMOND};

// The 52 faces in the order the game's deck lays them out: spades, hearts, clubs, diamonds, each from the
// ace down to the two. A column of a suit in the hand therefore runs from its highest card at the bottom.
const std::array<Face, DECK_SIZE>& StandardDeck();

// The number of cards to deal, drawn from [low, high) and held within a deck of `deckSize` (settings
// may be anything; a deal of more cards than the deck holds could never finish).
int DrawTotalCards(engine::Random& random, int low, int high, int deckSize = DECK_SIZE);

struct Deal {
  Hand user;
  Hand computer;
};
// Deals `totalCards` random cards alternately, the player first, or on a first launch the ace of
// spades to the player and then the alternation from the computer. An ace of spades still undealt goes
// to one side on a coin toss. Both hands come back sorted.
Deal DealHands(engine::Random& random, int totalCards, bool firstLaunch, int deckSize = DECK_SIZE);

void Insert(Hand& hand, int card);
// False when the hand does not hold the card.
bool Remove(Hand& hand, int card);
bool Contains(const Hand& hand, int card);

// The positions [first, end) of the suit's run in a sorted hand; empty (first == end) when it has none.
struct Run {
  std::size_t first = 0;
  std::size_t end = 0;
  bool empty() const { return first == end; }
  std::size_t size() const { return end - first; }
};
Run SuitRun(const Hand& hand, Deck deck, Suit suit);
bool Holds(const Hand& hand, Deck deck, Suit suit);
int CountOf(const Hand& hand, Deck deck, Suit suit);

// Whether the player may choose `card` now: any card of the hand, except that a player holding the suit
// of the led card must follow it. `led` is absent while nobody has led.
bool MayChoose(const Hand& hand, Deck deck, std::optional<int> led, int card);

// How a trick ends once both cards lie on the table.
enum class TrickOutcome {
  kLeaderWins,      // same suit, the led card is higher: the leader leads again
  kFollowerWins,    // same suit, the answer is higher: the follower leads next
  kLeaderTakesBoth  // the answer is of another suit: both cards go back into the leader's hand
};
TrickOutcome Resolve(Deck deck, int led, int answer);

// The computer's answer to a lead of `suit`: a random card of its run of that suit; none when it
// holds none (then it hits the player instead).
std::optional<int> ComputerFollow(const Hand& computer, Deck deck, Suit suit, engine::Random& random);

// The computer's lead. Each suit scores the computer's number of cards of it while the player is
// believed to hold it, else 0. A single top suit: a random card of it. Four equal non-zero scores: a
// random spade. All zero: a random card of the first suit it holds (spades, clubs, diamonds, hearts).
// Several suits sharing the top: the first card of the first of them in that order.
int ComputerLead(const Hand& computer, Deck deck, const Beliefs& beliefs, engine::Random& random);

// The card the computer gives a player it cannot follow: the first card of the first suit (spades,
// clubs, diamonds, hearts) the player is believed to lack and the computer holds, which is then believed
// held again; otherwise its highest card, the first of equal highest in hand order.
int ComputerHit(const Hand& computer, Deck deck, Beliefs& beliefs);

// All four suits believed held, as at the start of a game.
Beliefs FreshBeliefs();

// Of `backs` card backs in a row, the index of the first one shown for a hand of `cards` cards: only the
// last `cards` backs while the hand is smaller than the row, otherwise all.
std::size_t FirstBackShown(std::size_t cards, std::size_t backs);

// Who has won once a trick's hand changes are done: the player when the player's hand is empty (even
// when both are), the computer when only its hand is.
enum class Winner { kNone, kPlayer, kComputer };
Winner WinnerOf(const Hand& user, const Hand& computer);

// The coins a won game pays, and paying them by the balance rule. Returns the new balance.
inline constexpr int32_t WIN_COINS = 250;
int32_t PayWin(engine::Prefs& prefs);

}  // namespace cards::rules
