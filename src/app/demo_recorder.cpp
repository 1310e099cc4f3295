/*
 * Plays one borrowed device the way a person would and saves pictures of it. Advance, AdvanceUntil
 * and Tap tick the device in steps of kFrame, while Shown, TextOf and Capture look at it without
 * ticking. Prepare belongs before the first Capture, which writes into the folder without making
 * it. The device and the stream must outlive the recorder.
 */
#include "app/demo_recorder.h"

#include <ostream>
#include <system_error>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace app {

DemoRecorder::DemoRecorder(engine::Device& device, std::filesystem::path folder, std::ostream& out)
    : device_(device), folder_(std::move(folder)), out_(out) {}

bool DemoRecorder::Prepare() {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return Fail("cannot make the folder " + folder_.string() + ": " + error.message()), false;
  out_ << "frames: " << std::filesystem::absolute(folder_).string() << "\n";
  return true;
}

void DemoRecorder::Advance(double seconds) {
  // Rounds up to whole frames: 0.04 s runs three, at t = 0, 0.0167 and 0.0333, so 0.05 s pass.
  for (double t = 0; t < seconds; t += kFrame) device_.Tick(kFrame);
}

bool DemoRecorder::AdvanceUntil(const std::function<bool()>& done, double seconds) {
  for (double t = 0; t < seconds; t += kFrame) {
    if (done()) return true;
    device_.Tick(kFrame);
  }
  // The last tick may have met the condition after the loop's own check, so it is asked once more.
  return done();
}

bool DemoRecorder::Tap(std::string_view path) {
  engine::GameObject* object = device_.Find(path);
  if (!object) return false;
  const engine::ClickPoint click = engine::ClickTarget(*object);
  if (!click) return false;
  // ClickTarget measures y from the top and pointer events from the bottom: on a screen 720 high,
  // y 100 becomes 620.
  const glm::vec2 at{click.x, static_cast<float>(device_.screen().height) - click.y};
  device_.input().InjectPointer({engine::PointerEvent::Kind::kDown, at});
  // This tick puts the press and the release on separate frames.
  device_.Tick(kFrame);
  device_.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
  device_.Tick(kFrame);
  return true;
}

bool DemoRecorder::Shown(std::string_view path) const {
  engine::GameObject* object = device_.FindIncludingInactive(path);
  return object && object->activeInHierarchy();
}

std::string DemoRecorder::TextOf(std::string_view path) const {
  engine::GameObject* object = device_.FindIncludingInactive(path);
  return object ? engine::ShownText(*object).value_or("") : std::string();
}

void DemoRecorder::Capture(const std::string& moment) {
  engine::DeviceScope scope(device_);
  const auto file = folder_ / (moment + ".png");
  if (auto failure = engine::TakeScreenshot(device_, file.string()))
    out_ << "screenshot failed: " << *failure << "\n";
}

int DemoRecorder::Fail(const std::string& why) {
  out_ << "demo failed: " << why << "\n";
  return 1;
}

}  // namespace app
