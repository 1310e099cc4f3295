/*
 * Turns the state of the card table into pointer taps, at most one move per call. Act deals with
 * an open hint first; otherwise, on the player's turn, Choose picks a card, TapCard taps it and
 * TapControl presses the deal control. The tap helpers run the caller's `frame` after the press
 * and again after the release, and run none when they return false. The caller must therefore run
 * a frame itself whenever Act returns false, or the game stands still.
 */
#include "app/cards_scripted_player.h"

#include <vector>

#include "cards/card_rules.h"
#include "cards/game_manager.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/cards_screen.h"

namespace app {

cards::GameManager* CardTable(engine::Device& device) {
  return device.FindObjectOfType<cards::GameManager>();
}

bool TapControl(engine::Device& device, std::string_view path, const std::function<void()>& frame) {
  engine::GameObject* object = device.Find(path);
  if (!object) return false;
  const engine::ClickPoint click = engine::ClickTarget(*object);
  if (!click) return false;
  // The click point counts y from the top, pointer events from the bottom: on a screen 1080 high,
  // a click y of 80 becomes 1000.
  const glm::vec2 at{click.x, static_cast<float>(device.screen().height) - click.y};
  device.input().InjectPointer({engine::PointerEvent::Kind::kDown, at});
  frame();
  device.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
  frame();
  return true;
}

std::optional<glm::vec2> CardTapPoint(engine::Device& device, const engine::GameObject& card) {
  engine::DeviceScope scope(device);
  engine::Camera* camera = engine::Camera::main(device);
  const auto* collider = card.GetComponent<engine::BoxCollider2D>();
  if (!camera || !collider) return std::nullopt;
  const float scale = card.transform().lossyScale().y;
  const float band = cards::GameManager::CARD_STEP * scale;
  // Goes up half the card's height, then back down half a band. With a scaled height of 2 and a
  // band of 0.5, the point lies 1 - 0.25 = 0.75 above the card's position.
  const glm::vec3 at = card.transform().position() + glm::vec3(0, collider->size.y * scale / 2 - band / 2, 0);
  return glm::vec2(camera->WorldToScreenPoint(at));
}

bool TapCard(engine::Device& device, int card, const std::function<void()>& frame) {
  const cards::GameManager* table = CardTable(device);
  const engine::GameObject* object = table ? table->UserCardObject(card) : nullptr;
  const std::optional<glm::vec2> at = object ? CardTapPoint(device, *object) : std::nullopt;
  if (!at) return false;
  device.input().InjectPointer({engine::PointerEvent::Kind::kDown, *at});
  frame();
  device.input().InjectPointer({engine::PointerEvent::Kind::kUp, *at});
  frame();
  return true;
}

int CardsScriptedPlayer::Choose(const cards::GameManager& table) {
  // A negative thrownCard means no card has been led; 0 is a valid card.
  const std::optional<int> led = table.thrownCard >= 0 ? std::optional<int>(table.thrownCard) : std::nullopt;
  std::vector<int> playable;
  for (const int card : table.usercards)
    if (cards::rules::MayChoose(table.usercards, table.deck(), led, card)) playable.push_back(card);
  if (playable.empty()) return -1;
  // The distribution includes both bounds, hence size - 1. The empty case has to return earlier,
  // as 0 - 1 would wrap to a huge index.
  return playable[std::uniform_int_distribution<std::size_t>(0, playable.size() - 1)(random_)];
}

bool CardsScriptedPlayer::Act(engine::Device& device, const std::function<void()>& frame) {
  cards::GameManager* table = CardTable(device);
  if (!table || table->isGameOver) return false;
  for (const scenes::cards_screen::Hint& hint : scenes::cards_screen::kHints) {
    const engine::GameObject* panel = device.Find(hint.panel);
    if (panel && panel->activeInHierarchy()) return TapControl(device, hint.button, frame);
  }
  if (!table->playerTurn || table->hittingUser || table->PanelOpen()) return false;
  const int card = Choose(*table);
  if (card < 0 || !TapCard(device, card, frame)) return false;
  if (table->lastCard != card) return true;  // the tap told it something: it looks again next time
  // Act returns true whether or not this tap lands, because the card tap has already run frames.
  TapControl(device, scenes::cards_screen::kDeal, frame);
  return true;
}

}  // namespace app
