#pragma once
// A whole offline carrom match between two scripted sides on the running board: each side plays its
// turns through pointer events, the board settles, the shot is judged, and after each shot the caller
// hears how it went. Used by the demo and the benchmarks.

#include <functional>
#include <string>

#include "app/carrom_scripted_player.h"
#include "app/device_fleet.h"

namespace app {

struct CarromShotReport {
  int shot = 0;           // counted from 1
  bool playerOne = true;  // who shot
  int playerScore = 0;
  int opponentScore = 0;
  std::string foul;           // the foul text the players read; empty for a clean shot
  bool queenCovered = false;  // this shot covered the queen
  bool gameOver = false;
};

struct CarromMatchResult {
  bool finished = false;  // a side won
  int shots = 0;
  std::string failure;  // why the match stopped without a winner
};

// Plays on the fleet's `device` from the current turn until a side wins or `maxShots` shots have been
// played, on the fleet's frames. `afterShot`, when set, runs the moment each shot has been judged (its
// banners just showing).
CarromMatchResult PlayCarromMatch(DeviceFleet& fleet, int device, CarromScriptedPlayer (&sides)[2],
                                  int maxShots,
                                  const std::function<void(const CarromShotReport&)>& afterShot);

}  // namespace app
