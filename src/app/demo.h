#pragma once
// The headless demo: two scripted players meet from the menu through the room service and play a whole
// random match to the winning score, with PNG frames of both screens at kick-off, after each goal and at
// the final whistle.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <vector>

namespace engine {
class Device;
}

namespace app {

// `frame` moves every device (and the room service) on by one frame. Prints the frames' folder, the final
// score and each player's coins, gems and XP to `out`; returns the process exit status.
int RunDemo(const std::vector<engine::Device*>& devices, const std::function<void(double)>& frame,
            const std::filesystem::path& folder, std::ostream& out);

}  // namespace app
