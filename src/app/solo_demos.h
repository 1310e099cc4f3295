#pragma once
// The headless demos of the two single-player modes, each on one device from the menu through taps and
// pointer events only, writing PNG frames.
//
// The challenge: the player opens the daily challenge, starts the round, plays its three strikes with
// the carrom planner's shots (slide, press, pull, release), collects what it paid and goes home, where
// the challenge now counts down. Prints the frames' folder, the coins pocketed and the reward paid.
//
// The tutorial: a new player opens the tutorial, pulls the disc back at the ball and releases, and the
// lesson's completion panel appears. Prints the frames' folder and the lesson's result.

#include <filesystem>
#include <iosfwd>

namespace engine {
class Device;
}

namespace app {

// `device` has the game set up and no scene loaded. Each returns the process exit status.
int RunChallengeDemo(engine::Device& device, const std::filesystem::path& folder, std::ostream& out);
int RunTutorialDemo(engine::Device& device, const std::filesystem::path& folder, std::ostream& out);

}  // namespace app
