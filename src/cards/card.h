#pragma once
// One playing card of the card game: the component every card template carries, naming the card it shows.
// The deck is the scene's list of 52 templates; a card is known everywhere else by its index in that list.

#include "platform/engine.h"

namespace cards {

class Card : public engine::Component {
 public:
  enum class Suit { SPADE = 0, HEART = 1, CLUB = 2, DIAMOND = 3 };
  enum class CardValue {
    TWO = 2,
    THREE = 3,
    FOUR = 4,
    FIVE = 5,
    SIX = 6,
    SEVEN = 7,
    EIGHT = 8,
    NINE = 9,
    TEN = 10,
    JACK = 11,
    QUEEN = 12,
    KING = 13,
    ACE = 14,
  };

  Suit suit = Suit::SPADE;
  CardValue value = CardValue::ACE;
};

}  // namespace cards
