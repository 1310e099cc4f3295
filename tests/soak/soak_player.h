#pragma once
// One player of a soak: a phone of its own (a device on a fleet of one, against a running room service,
// on the wall clock) that launches a random match from the menu, plays it with the game's soccer scripted
// player until it ends, in the final whistle or in the disconnect handling, and leaves. What it saw is
// kept for the verdict: the room and its side, both scores, how the match ended and the balances before
// and after. The opponent is whoever the service pairs it with: another soak player, on another thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/log.h"

namespace soak {

struct PlayerPlan {
  int index = 0;
  std::string roomsAddress;  // HOST:PORT the device's room client dials (the fault stage)
  bool refund = false;       // the match settings' refund of the stake after a disconnect
  int rounds = 0;            // the match length setting; 0 keeps the scene's own
  double frameSeconds = 1.0 / 60.0;
  std::chrono::seconds limit{900};  // longest the player may take, from the menu to leaving
  std::uint64_t seed = 1;
  std::shared_ptr<engine::Logger> log;  // the device's log (a shared file, warnings and worse)
};

struct PlayerOutcome {
  int index = 0;
  bool refund = false;
  std::string room;       // the room the match began in; empty when it never began
  bool skipped = false;   // never launched: the soak's time for launches was up
  bool launched = false;  // the menu launched the match scene
  bool alone = false;     // searched until its limit to meet, and nobody else came
  bool met = false;       // the match began (the opponent arrived)
  bool over = false;      // the match reached its end on this device
  bool won = false;
  bool opponentLeft = false;  // the notice that the opponent has left came up
  bool disconnected = false;  // the disconnect panel came up
  std::string cause;          // its text: the service's disconnect cause
  bool deducted = false;      // the stake step ran
  bool timedOut = false;      // neither an end nor a disconnect within the limit: a hang
  bool turnLimit = false;     // the scripted player gave up after its most turns
  int playerScore = 0;
  int opponentScore = 0;
  int winningScore = 0;
  int stake = 0;
  int coinsBefore = 0, coinsAfter = 0;
  int gemsBefore = 0, gemsAfter = 0;
  int xpBefore = 0, xpAfter = 0;
  int winXp = 0, lostXp = 0;  // what the device's progression grants for a match won and lost
  int turns = 0;              // the player's own shots
  double seconds = 0;
  std::string note;  // what went wrong on the way, if anything did
};

// An outcome as one line of JSON, for a worker process that reports to the run that started it.
nlohmann::json ToJson(const PlayerOutcome& outcome);
// Checked: none when `json` is not an outcome.
std::optional<PlayerOutcome> OutcomeFromJson(const nlohmann::json& json);

// Plays one player's match. `tickLock` is held whenever the device runs (see FleetOptions::tickLock);
// `turns` counts every shot of every player, so a run can pick its moment to restart the service.
PlayerOutcome PlayOneMatch(const PlayerPlan& plan, std::mutex& tickLock, std::atomic<int>& turns);

}  // namespace soak
