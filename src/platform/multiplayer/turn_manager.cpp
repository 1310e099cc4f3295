/*
 * Keeps the turn number and its start in the room's properties and works out every time from them,
 * so the object itself holds just its duration setting and what it has reported. BeginTurn writes
 * the next number; Update polls the properties and tells the listeners on its object when a number
 * is new or its time has run out. Without a room the turn reads as 0 and nothing is reported.
 */
#include "platform/multiplayer/turn_manager.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/log.h"
#include "platform/multiplayer/network_client.h"

namespace engine::net {

NetworkClient& TurnManager::client() const {
  return NetworkClient::Ensure(device());
}

void TurnManager::BeginTurn() {
  Room* room = client().currentRoom();
  if (room == nullptr) {
    device().log().warn("BeginTurn: not in a room");
    return;
  }
  // The sum is made in 64 bits, so it cannot overflow when turn() is at the int maximum. The start
  // key is passed by name only, without a value from this device's clock.
  room->SetCustomProperties({{std::string(kTurnKey), std::int64_t{turn()} + 1}}, std::nullopt,
                            {std::string(kTurnStartKey)});
}

int TurnManager::turn() const {
  const Room* room = client().currentRoom();
  if (room == nullptr) return 0;
  const std::int64_t value = GetInt(room->customProperties(), kTurnKey, 0);
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

double TurnManager::ElapsedSeconds() const {
  const Room* room = client().currentRoom();
  if (room == nullptr || turn() == 0) return 0.0;
  const std::int64_t startMs = GetInt(room->customProperties(), kTurnStartKey, 0);
  // A start of 50000 ms read at a server time of 62.5 gives 12.5 s. The floor of 0 covers a clock
  // estimate still behind the start.
  return std::max(0.0, client().serverTime() - static_cast<double>(startMs) / 1000.0);
}

float TurnManager::elapsedTimeInTurn() const {
  return static_cast<float>(ElapsedSeconds());
}

float TurnManager::remainingSecondsInTurn() const {
  if (turn() == 0) return 0.0f;
  return static_cast<float>(std::max(0.0, static_cast<double>(turnDuration) - ElapsedSeconds()));
}

bool TurnManager::isOver() const {
  return turn() == 0 || remainingSecondsInTurn() <= 0.0f;
}

void TurnManager::Update() {
  const Room* room = client().currentRoom();
  if (room == nullptr) return;
  // Another room counts its turns from 1 again; the same room after a reconnect does not, so its
  // current turn is not reported a second time.
  if (room->name() != roomName_) {
    roomName_ = room->name();
    reportedBegin_ = 0;
    reportedEnd_ = 0;
  }
  const int current = turn();
  if (current == 0) return;
  const bool begins = current != reportedBegin_;
  // A device that first sees a turn after its time has run out gets both reports in one Update,
  // the begin first.
  const bool ends = current != reportedEnd_ && isOver();
  if (!begins && !ends) return;
  if (begins) reportedBegin_ = current;
  if (ends) reportedEnd_ = current;

  // The Refs let the loops below skip a component that an earlier callback destroyed; the raw
  // callbacks pointer is used only after that check.
  std::vector<std::pair<Ref<Component>, TurnManagerCallbacks*>> listeners;
  for (const auto& component : gameObject().components()) {
    if (!component->IsAlive()) continue;
    if (auto* callbacks = dynamic_cast<TurnManagerCallbacks*>(component.get())) {
      listeners.emplace_back(component.get(), callbacks);
    }
  }
  for (const auto& [component, callbacks] : listeners) {
    Component* c = component.get();
    if (c != nullptr && c->isActiveAndEnabled() && begins) callbacks->OnTurnBegins(current);
  }
  for (const auto& [component, callbacks] : listeners) {
    Component* c = component.get();
    if (c != nullptr && c->isActiveAndEnabled() && ends) callbacks->OnTurnTimeEnds(current);
  }
}

}  // namespace engine::net
