#pragma once
// The main menu's pictures: the stadium backdrop, the title, panel and button faces drawn for nine-slice
// stretching, round icon buttons and their glyphs, the settings switch faces, the level star, the ready
// mark of the daily challenge, and one skyline card per city of the online match.

#include <string_view>

#include "scenes/art/color.h"
#include "scenes/art/font_library.h"
#include "scenes/art/image.h"

namespace art {

// A night stadium seen from the stands: floodlights over a pitch in perspective, dark enough at the top
// and in the middle for white text to read over it.
Image MenuBackground(int width, int height);

// "BREVANTA" over the ribbon "FINGER SOCCER" with a ball, on a transparent `width` x `height` picture.
// Empty when the fonts are missing.
Image MenuTitle(FontLibrary& fonts, int width, int height);

// Faces for nine-slice stretching: a square of `size` pixels whose corners (SliceBorder of them on every
// side) keep their shape while the middle stretches.
// A panel: a dark glass card with a light rim and a soft top highlight.
Image PanelFace(int size, Color fill, Color rim);
// A glossy button of `base` with a darker lip along its bottom edge.
Image ButtonFace(int size, Color base);
// The same face at `width` x `height` pixels, its corners and lip sized by the height (a face that is
// not stretched by slicing, such as one with a word drawn on it).
Image ButtonFace(int width, int height, Color base);
// A flat rounded field, for text entries and tab strips.
Image FieldFace(int size, Color fill, Color rim);
// The corner size of the faces above, in pixels of a face of `size` pixels.
int SliceBorder(int size);

enum class MenuGlyph {
  kSettings,
  kLeaderboard,
  kHelp,
  kShop,
  kVideo,
  kInvite,
  kBack,
  kClose,
  kBall,
  kFriends,
  kCarrom,
  kSound,
  kMusic,
  kVibration,
  kChat,
  kUpdate,
  kShare,
  kPlay,
  kFreeze,  // a snowflake: the goal freeze
};

// A white glyph on a transparent square of `size` pixels.
Image Glyph(MenuGlyph glyph, int size, Color ink = colors::kWhite);
// A round glossy button of `base` with the glyph in white.
Image IconButton(MenuGlyph glyph, int size, Color base);
// The daily challenge's button: a small carrom board with three coins round a target.
Image ChallengeIcon(int size);
// The challenge's ready mark: a red badge with an exclamation mark.
Image ReadyMark(int size);
// The level badge: a gold star.
Image LevelStar(int size);
// The gold ring laid under the player's picture.
Image AvatarFrame(int size);

// The settings switches' two faces: a green track with the knob on the right, and a grey one with the knob
// on the left, on a transparent picture twice as wide as high.
Image SwitchFace(bool on, int height);

// The cities of the online match in the order of the match settings' City values.
int CityCount();
std::string_view CityName(int city);
// A rounded card with the city's skyline against its sky, darkened along the bottom for its labels.
Image CityCard(int city, int width, int height);

}  // namespace art
