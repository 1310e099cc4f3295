#pragma once
// The drawing kind of a device: paints the current frame (every camera's 3D picture, then the screen
// overlays such as user-interface canvases) into a window's SDL_Renderer, or into an offscreen surface
// when there is no display, for captures and PNG screenshots.
//
// Nothing is drawn during Tick: the window loop calls DrawInto once per frame, and captures render the
// state the last frame left, so headless runs pay nothing for pictures they never take.

#include <SDL.h>

#include <filesystem>
#include <future>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/subsystem.h"
#include "platform/render/texture.h"

namespace engine {

class Device;

struct RendererOptions {
  // Offscreen frames are drawn this many times larger and averaged down, which smooths edges.
  int supersample = 1;
  glm::vec3 lightDirection{-0.3f, -1.0f, 0.35f};  // the way the light travels
  float ambient = 0.45f;
  float diffuse = 0.65f;
};

struct RenderStats {
  int cameras = 0;
  int triangles = 0;
  int drawCalls = 0;
};

class Renderer final : public Subsystem {
 public:
  explicit Renderer(Device& device, RendererOptions options = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the current frame into a window's renderer, scaled to its output size; the caller presents.
  void DrawInto(SDL_Renderer* target);
  // Releases what was uploaded to `target`; call it before SDL_DestroyRenderer.
  void ForgetTarget(SDL_Renderer* target);

  // Draws the current frame into the offscreen surface (what Capture and Screenshot read); false when the
  // surface cannot be made.
  bool DrawOffscreen();
  // Draws the current frame offscreen at the screen's size and returns it (pixel (0, 0) bottom-left).
  std::shared_ptr<Texture> Capture();
  // Writes the current frame as a PNG; an error text when it cannot.
  std::optional<std::string> Screenshot(const std::filesystem::path& file);
  // The same, but only the drawing happens now: the file is packed and written on a worker while the game
  // plays on, for a run that takes pictures as it goes (the demo). What fails there is reported by
  // FinishScreenshots, which the renderer also waits for when it goes.
  std::optional<std::string> ScreenshotInBackground(const std::filesystem::path& file);
  // Waits for every background screenshot; one text for each that failed.
  std::vector<std::string> FinishScreenshots();

  const RenderStats& lastFrameStats() const { return stats_; }
  RendererOptions options;

 private:
  struct Target;
  Target& TargetFor(SDL_Renderer* renderer);
  void DrawFrame(Target& target, int outputWidth, int outputHeight);
  bool EnsureOffscreen(int width, int height);

  Device& device_;
  std::vector<std::unique_ptr<Target>> targets_;
  SDL_Surface* offscreen_ = nullptr;
  SDL_Renderer* offscreenRenderer_ = nullptr;
  RenderStats stats_;
  std::vector<std::future<std::optional<std::string>>> writes_;
};

// The driver's screenshot hook: the device's renderer writes the PNG; an error text without one.
std::optional<std::string> TakeScreenshot(Device& device, const std::string& file);

}  // namespace engine
