#pragma once
// The online match's extras on its screen: the row of controls under the near goal (quit, chat, the goal
// freeze with its count), the two chat bubbles, the chat panel, the frost over the screen and the freeze
// fields in the goal mouths, the end card's coins line and double-coins offer, the reward panel and the
// quit dialog. Each piece is built into the layer the match screen gives it and bound to the extra's
// component on the controller's object.

#include <string_view>

#include "platform/engine.h"

namespace match {
class SoccerGameManager;
}

namespace scenes {

class UiBuilder;

namespace match_extras_screen {

// The ready-made chat lines, in the panel's order.
inline constexpr std::string_view kChatLines[] = {"Hello!",       "Good luck!", "Nice shot!",
                                                  "Well played!", "Oops!",      "Hurry up!"};

}  // namespace match_extras_screen

// How far the bottom of the match's screen is lifted above the advert banner's strip: the banner is shown
// over a match on screens at most half as wide as they are tall.
float BannerLift(engine::Device& device);
// Under the banners: the controls' row, the bubbles and the frost.
void BuildMatchControls(UiBuilder& b, engine::GameObject& root, match::SoccerGameManager& controller);
// Over the pitch and the controls, under the game-over card: the chat panel.
void BuildChatPanel(UiBuilder& b, engine::GameObject& root, match::SoccerGameManager& controller);
// On the game-over card: the coins line, the double-coins offer, the outcome's note.
void BuildEndExtras(UiBuilder& b, engine::GameObject& card, engine::GameObject& panel,
                    match::SoccerGameManager& controller, float cardY);
// Over everything: the reward panel and the quit dialog.
void BuildMatchDialogs(UiBuilder& b, engine::GameObject& root, match::SoccerGameManager& controller);
// World objects: the freeze fields in both goal mouths, with their colliders and break effects.
void BuildFreezeFields(engine::Device& device, match::SoccerGameManager& controller);

}  // namespace scenes
