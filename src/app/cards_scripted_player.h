#pragma once
// The card game's scripted player: a person at the table, acting only through taps. It closes the hint
// in front of it with the hint's own button and, on its turn, taps a card it may play (in the band of
// the card its column leaves visible) and then DEAL. The demo and the tests play whole games with it.

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <random>
#include <string_view>

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace cards {
class GameManager;
}

namespace app {

// The card game's controller on the device's table; null while the scene is not loaded.
cards::GameManager* CardTable(engine::Device& device);

// A tap (press, one frame, release, one frame) at the centre of the control at `path`; false when it
// is hidden or cannot be tapped. `frame` runs one frame.
bool TapControl(engine::Device& device, std::string_view path, const std::function<void()>& frame);
// Where a tap lands on `card` of the hand: the middle of its top band, which no card of its column
// covers. Screen pixels, origin bottom-left, as pointer events take them.
std::optional<glm::vec2> CardTapPoint(engine::Device& device, const engine::GameObject& card);
// A tap on hand card `card` (a deck index); false when the player does not hold it.
bool TapCard(engine::Device& device, int card, const std::function<void()>& frame);

class CardsScriptedPlayer {
 public:
  explicit CardsScriptedPlayer(std::uint64_t seed) : random_(seed) {}

  // Does the one thing a player would do now, if any: closes the open hint, or on its turn chooses a
  // card it may play and deals it. Returns true when it tapped.
  bool Act(engine::Device& device, const std::function<void()>& frame);
  // The card it would deal now, among those it may choose.
  int Choose(const cards::GameManager& table);

 private:
  std::mt19937_64 random_;
};

}  // namespace app
