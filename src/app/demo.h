#pragma once
// The headless demo: two scripted players meet from the menu through the room service and play a whole
// random match to the winning score, with PNG frames of their screens at kick-off, after each goal and at
// the final whistle. Both players may live in this program, or each in a program of its own that meets
// the other through a running room service.

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace app {

class DeviceFleet;

// The fleet's device k plays seat `seats[k]`: seat 0 ("Ada") enters a room first and waits there, seat 1
// ("Bo") looks for a room a moment later. Both are the game's soccer scripted players. `rounds`, when not
// 0, is the match length setting of every match scene here (the scene's own otherwise). Prints the frames'
// folder, the final score as the first device sees it and each player's coins, gems and XP to `out`;
// returns the process exit status.
int RunDemo(DeviceFleet& fleet, const std::vector<int>& seats, const std::filesystem::path& folder,
            int rounds, std::ostream& out);

}  // namespace app
