#pragma once
// One device of a demo and the folder its frames go to: the frames a demo runs on the manual clock, a
// player's taps on controls found by path, what the screen shows, and a PNG of a moment.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace engine {
class Device;
}

namespace app {

class DemoRecorder {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  DemoRecorder(engine::Device& device, std::filesystem::path folder, std::ostream& out);

  // Makes the frames' folder and says where it is; false (with the reason said) when it cannot.
  bool Prepare();
  void Advance(double seconds);
  // Frames until `done` holds, for at most `seconds` of the device clock; whether it came to hold.
  bool AdvanceUntil(const std::function<bool()>& done, double seconds);
  // A tap at the centre of the control at `path`, when it can be tapped.
  bool Tap(std::string_view path);
  bool Shown(std::string_view path) const;
  std::string TextOf(std::string_view path) const;
  // The screen as it is now, as `moment`.png in the folder.
  void Capture(const std::string& moment);
  // Says why the demo failed; the demo's exit status.
  int Fail(const std::string& why);

 private:
  engine::Device& device_;
  std::filesystem::path folder_;
  std::ostream& out_;
};

}  // namespace app
