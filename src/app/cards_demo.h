#pragma once
// The headless card-game demo: one device opens the card game (as the driver's load does; no menu
// path leads there) and its scripted player plays a whole game against the computer through taps only,
// the hints of a first launch included. PNG frames at the deal, mid-game and the end; it prints the
// folder, a line per trick with both hands' sizes, and last `winner: player` or `winner: computer`.

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace engine {
class Device;
}

namespace app {

// `device` has the game set up and no scene loaded. Returns the process exit status.
int RunCardsDemo(engine::Device& device, const std::filesystem::path& folder, std::uint64_t seed,
                 std::ostream& out);

}  // namespace app
