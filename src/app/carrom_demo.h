#pragma once
// The headless carrom demo: two scripted sides share one device (of a fleet) and play a whole offline carrom
// match from the menu, through pointer events only, with PNG frames at the start, after every foul, when the
// queen is covered and at the end. Prints the frames' folder, both scores after every shot and the
// winner.

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace app {

class DeviceFleet;

// The fleet's `device` has the game set up and no scene loaded; the demo runs on the fleet's frames.
// Returns the process exit status.
int RunCarromDemo(DeviceFleet& fleet, int device, const std::filesystem::path& folder, std::uint64_t seed,
                  std::ostream& out);

}  // namespace app
