#pragma once
// The scripted player of the online soccer match: the demo's players, the driver's, the match tests' and
// the benchmarks'. It plays through the device's real pointer input, on the real match scene, as a person
// would: it waits until the match controller says it may shoot, plans a shot at the opponent's goal with
// the shot planner, and pulls and releases the disc.
//
//   app::SoccerScriptedMatch match(fleet);   // one player for every device of the fleet
//   while (!match.Over()) {
//     const auto turn = match.PlayTurn(/*waitSeconds=*/15, /*settleSeconds=*/20);
//     if (!turn.shooter) break;                // no turn came
//   }

#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "app/device_fleet.h"
#include "app/scripted_player.h"

namespace match {
class SoccerGameManager;
}

namespace app {

class SoccerScriptedPlayer {
 public:
  // What became of one turn's shot.
  struct Shot {
    bool released = false;  // a disc was pressed, pulled and released
    bool taken = false;     // the match took the shot: the player has shot in this turn
    int stalledTurns = 0;   // the player's own turns in a row that found the ball where the last one left it
  };

  SoccerScriptedPlayer(DeviceFleet& fleet, int device) : fleet_(&fleet), device_(device) {}

  int device() const { return device_; }
  // The device's match controller while its match scene runs; null otherwise.
  match::SoccerGameManager* controller() const;
  bool MayShootNow() const;

  // Plays the turn this player may shoot now: the planned shot at the opponent's goal, or, once the ball
  // has lain still through two of its turns, in turn a hard hit on the ball from its nearest disc and a
  // knock towards a random spot, as a stuck person would try something else.
  Shot PlayTurn();
  // The planned shot towards `target`, without the stall rules: for a test that wants the ball there.
  Shot ShootAt(const glm::vec3& target);

 private:
  engine::Device& D() const { return fleet_->device(device_); }
  Shot Release(const glm::vec3& disc, const glm::vec3& finger);

  DeviceFleet* fleet_;
  int device_;
  StallWatch stall_;
};

// The scripted players of every device of a fleet, in one match. Devices whose match is played in another
// program (a player meeting this one through a running room service) are simply not in the fleet.
class SoccerScriptedMatch {
 public:
  struct Turn {
    std::optional<int> shooter;  // the device that shot; none when no turn came or the match ended first
    SoccerScriptedPlayer::Shot shot;
    bool settled = false;  // the shot settled (or the match ended) in time
  };

  // A scripted match that has not ended after this many turns is stuck: the demo, the tests and the
  // benchmarks give up there.
  static constexpr int kMostTurns = 120;

  explicit SoccerScriptedMatch(DeviceFleet& fleet);

  SoccerScriptedPlayer& player(int device);
  match::SoccerGameManager* controller(int device) const { return players_[Index(device)].controller(); }

  // The device whose player may shoot now.
  std::optional<int> TurnHolder() const;
  // No device here runs a turn: the last shot has settled everywhere.
  bool Settled() const;
  // Every device here is in a match scene and its match is over; any of them.
  bool Over() const;
  bool AnyOver() const;

  // Frame by frame until a device here may shoot or the match is over, at most `maxSeconds`; that device.
  std::optional<int> WaitForTurn(double maxSeconds);
  // After a shot: until the match is over, or the turn has passed and every device here has settled.
  bool WaitForSettle(double maxSeconds);
  // One whole turn: waits for it, its player plays it, and the shot settles.
  Turn PlayTurn(double waitSeconds, double settleSeconds);

 private:
  std::size_t Index(int device) const;

  DeviceFleet& fleet_;
  std::vector<SoccerScriptedPlayer> players_;
};

}  // namespace app
