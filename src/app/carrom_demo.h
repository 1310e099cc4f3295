#pragma once
// The headless carrom demo: two scripted sides share one device and play a whole offline carrom match
// from the menu, through pointer events only, with PNG frames at the start, after every foul, when the
// queen is covered and at the end. Prints the frames' folder, both scores after every shot and the
// winner.

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace engine {
class Device;
}

namespace app {

// `device` has the game set up and no scene loaded. Returns the process exit status.
int RunCarromDemo(engine::Device& device, const std::filesystem::path& folder, std::uint64_t seed,
                  std::ostream& out);

}  // namespace app
