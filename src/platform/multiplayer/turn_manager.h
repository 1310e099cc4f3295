#pragma once
// A timed turn that every device of the room runs together.
//
// The turn number and the turn's start, stamped with the service's clock, are room properties; each
// device reads its estimate of the service's clock (NetworkClient::serverTimestampMs, kept from round
// trips) against that start, so every device sees the same remaining time, to within the estimates'
// error, whatever its own latency. Reports go to the components on this object that implement
// TurnManagerCallbacks: OnTurnBegins when a new turn number appears, OnTurnTimeEnds once per turn when
// its time has run out, on every device.

#include <string>
#include <string_view>

#include "platform/engine/component.h"

namespace engine::net {

class NetworkClient;

class TurnManagerCallbacks {
 public:
  virtual ~TurnManagerCallbacks() = default;
  virtual void OnTurnBegins(int /*turn*/) {}
  virtual void OnTurnTimeEnds(int /*turn*/) {}
};

class TurnManager final : public Component {
 public:
  // The room properties it keeps.
  static constexpr std::string_view kTurnKey = "turn.number";
  static constexpr std::string_view kTurnStartKey = "turn.start";

  float turnDuration = 20.0f;  // seconds

  // Starts the next turn for everyone: the turn number goes up by one at once here, and on the other
  // devices when the service relays it; the clock starts at the moment the service applies it.
  void BeginTurn();
  // 0 before the first turn of the room.
  int turn() const;
  float elapsedTimeInTurn() const;
  // 0 before the first turn and once the time is up.
  float remainingSecondsInTurn() const;
  bool isOver() const;

  void Update() override;

 private:
  NetworkClient& client() const;
  double ElapsedSeconds() const;

  std::string roomName_;
  int reportedBegin_ = 0;
  int reportedEnd_ = 0;
};

}  // namespace engine::net
