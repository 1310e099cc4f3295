/*
 * Turns a control's path or a pair of screen points into injected pointer input, then runs the
 * frames that handle it. The fleet and harness forms of Tap narrow down to the one taking a frame
 * callback, which decides whose clocks advance; the drags are passed on to the app's own.
 */
#include "support/touch.h"

#include <gtest/gtest.h>

#include "app/device_fleet.h"
#include "app/scripted_player.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "support/harness.h"

namespace support {

bool Tappable(engine::Device& device, std::string_view path) {
  engine::GameObject* object = device.FindIncludingInactive(path);
  return object && engine::ClickTarget(*object).ok;
}

bool Tap(engine::Device& device, std::string_view path, int frames, const FrameRunner& frame) {
  engine::GameObject* object = device.FindIncludingInactive(path);
  if (!object) {
    ADD_FAILURE() << "nothing to tap at " << path;
    return false;
  }
  const engine::ClickPoint click = engine::ClickTarget(*object);
  if (!click) {
    ADD_FAILURE() << path << " cannot be tapped: " << click.refusal;
    return false;
  }
  // The click point has its origin at the top-left, as the driver's; the pointer's is at the bottom-left.
  const glm::vec2 at{click.x, static_cast<float>(device.screen().height) - click.y};
  // The y flip turns a click y of 100 on a screen 800 high into 700. Both events are injected
  // before the first frame runs, and with `frames` at 0 none runs here, leaving them to the
  // caller's next frame.
  device.input().InjectPointer({engine::PointerEvent::Kind::kDown, at});
  device.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
  for (int i = 0; i < frames; ++i) frame();
  return true;
}

bool Tap(engine::Device& device, std::string_view path, int frames) {
  return Tap(device, path, frames, [&device] { device.Tick(1.0 / 60.0); });
}

bool Tap(app::DeviceFleet& fleet, int device, std::string_view path, int frames) {
  // The pointer goes to one device, but the callback steps the fleet, so the others keep pace with
  // it.
  return Tap(fleet.device(device), path, frames, [&fleet] { fleet.Frame(); });
}

bool Tap(Harness& harness, int device, std::string_view path, int frames) {
  return Tap(harness.fleet(), device, path, frames);
}

void Drag(engine::Device& device, glm::vec2 from, glm::vec2 to, int frames) {
  app::Drag(device, from, to, frames, [&device] { device.Tick(1.0 / 60.0); });
}

void Drag(app::DeviceFleet& fleet, int device, glm::vec2 from, glm::vec2 to, int frames) {
  app::Drag(fleet, device, from, to, frames);
}

void Drag(Harness& harness, int device, glm::vec2 from, glm::vec2 to, int frames) {
  app::Drag(harness.fleet(), device, from, to, frames);
}

}  // namespace support
