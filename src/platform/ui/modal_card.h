#pragma once
// The platform's own dialogs (the social network's login, request and share forms, the share sheet) as
// one look: a canvas over every scene that a shade fills, so nothing of the game under it takes a touch,
// and a card with a coloured title band, texts and controls. Scene code builds its own screens from
// scenes/; this is only for what the platform itself draws over the game.

#include <glm/vec2.hpp>
#include <string>

#include "platform/render/color.h"
#include "platform/ui/text.h"

namespace engine {

class Button;
class Device;
class GameObject;
class RectTransform;

namespace modal {

// Over every scene's interface, under the house adverts' (which take the whole screen while shown).
inline constexpr int kSortingOrder = 29000;

inline constexpr Color kShade(0, 0, 0, 0.72f);
inline constexpr Color kPaper(0.98f, 0.98f, 0.99f);
inline constexpr Color kBrand(0.23f, 0.35f, 0.60f);
inline constexpr Color kInk(0.10f, 0.11f, 0.14f);
inline constexpr Color kHint(0.50f, 0.52f, 0.56f);
inline constexpr Color kFieldFill(0.93f, 0.94f, 0.96f);
inline constexpr Color kAlert(0.78f, 0.14f, 0.12f);
inline constexpr Color kQuiet(0.82f, 0.84f, 0.87f);

// A rectangle under `parent`.
GameObject& Node(Device& device, std::string name, GameObject& parent);
RectTransform& RectOf(GameObject& node);
// A plain fill of `node`; `takesTouches` makes it stop the pointer.
void Fill(GameObject& node, Color color, bool takesTouches);
// A text filling `parent`.
Text& Label(Device& device, GameObject& parent, std::string name, std::string text, int size,
            TextAnchor anchor, Color color, FontStyle style = FontStyle::kNormal);

// The root `name` (kept across scene loads; the caller hides it once it has added its parts) with its shade,
// and its "Card" of `size` units centred a little above the middle, whose "Band" carries "Title". Returns the
// card.
GameObject& CreateCard(Device& device, std::string name, glm::vec2 size, std::string title);

// A control on the card's bottom edge, centred at `x`.
Button& BottomControl(Device& device, GameObject& card, std::string name, std::string caption, Color fill,
                      Color ink, float x, float width = 240);

}  // namespace modal
}  // namespace engine
