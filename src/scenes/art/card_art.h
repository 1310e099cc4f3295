#pragma once
// The card game's pictures, drawn in code: the 52 faces, the back, the felt of the table and the frame
// of the trick area.

#include "scenes/art/font_library.h"
#include "scenes/art/image.h"

namespace art {

enum class CardSuit { kSpade, kHeart, kClub, kDiamond };

// Width over height of every card picture.
inline constexpr float CARD_ASPECT = 0.75f;
// The band along a face's top that a card lying over it leaves visible in the hand's columns, as a
// share of the face's height: the rank and the suit are drawn inside it, large, so a column of
// overlapping cards reads at a glance.
inline constexpr float CARD_INDEX_BAND = 0.35f / 1.6f;

// The face of `rank` (2 to 10, 11 jack, 12 queen, 13 king, 14 ace) of `suit`, `width` pixels wide: the
// rank and suit along the top in the suit's colour (red hearts and diamonds, black spades and clubs),
// the pips, the ace's single suit or the court card's letter below.
Image CardFace(FontLibrary& fonts, CardSuit suit, int rank, int width);
// The back every card of the computer shows.
Image CardBack(int width);
// The green felt of the table, `width` x `height` pixels.
Image CardTable(int width, int height);
// The lighter frame on the felt where the trick is played, `width` x `height` pixels.
Image TrickFrame(int width, int height);

}  // namespace art

namespace art {
// A gold cup on a transparent square of `size` pixels, for a won game.
Image Trophy(int size);
}  // namespace art
