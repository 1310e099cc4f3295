#pragma once

namespace engine {

// The drawable surface in pixels: the window's client area, or the offscreen surface when headless.
struct Screen {
  int width = 720;
  int height = 1280;
  float dpi = 160.0f;
};

}  // namespace engine
