/*
 * Draws a device's frame by painting what each camera sees, then the screen overlays on top,
 * either into a caller's SDL renderer or into an offscreen surface kept between calls. Both routes
 * meet in DrawFrame, which needs a Target pairing the SDL renderer with its texture uploads. A
 * screenshot runs the longer path: draw offscreen at a supersampled size, average the samples down
 * to screen size, then save the picture as PNG. Target size and scale are worked out anew for each
 * frame, while uploads and the offscreen surface are reused.
 */
#include "platform/render/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/render/camera.h"
#include "platform/render/drawable.h"
#include "platform/render/internal/scene_sink.h"
#include "platform/render/internal/texture_cache.h"
#include "platform/render/painter.h"
#include "platform/render/screen_overlay.h"

namespace engine {

// SDL textures belong to the renderer that created them, so each renderer gets its own cache. The
// renderer pointer is borrowed; destroying a Target releases its cache but not the renderer.
struct Renderer::Target {
  explicit Target(SDL_Renderer* r) : renderer(r), cache(r) {}
  SDL_Renderer* renderer;
  render_internal::TextureCache cache;
};

Renderer::Renderer(Device& device, RendererOptions rendererOptions)
    : options(rendererOptions), device_(device) {}

Renderer::~Renderer() {
  // Uploaded textures die before the renderers they belong to.
  targets_.clear();
  if (offscreenRenderer_) SDL_DestroyRenderer(offscreenRenderer_);
  // The software renderer draws into this surface, so the surface goes last.
  if (offscreen_) SDL_FreeSurface(offscreen_);
}

// Targets are held by unique_ptr, so a returned reference survives growth of the list; it ends
// with ForgetTarget.
Renderer::Target& Renderer::TargetFor(SDL_Renderer* renderer) {
  for (auto& t : targets_) {
    if (t->renderer == renderer) return *t;
  }
  targets_.push_back(std::make_unique<Target>(renderer));
  return *targets_.back();
}

// Call this before destroying the SDL renderer: the cached textures die with it, and a new
// renderer at the same address would otherwise match the stale entry.
void Renderer::ForgetTarget(SDL_Renderer* target) {
  std::erase_if(targets_, [target](const std::unique_ptr<Target>& t) { return t->renderer == target; });
}

void Renderer::DrawFrame(Target& target, int outputWidth, int outputHeight) {
  DeviceScope scope(device_);
  // Sweeping comes before the painter exists, because its batch holds raw texture pointers until
  // it is flushed.
  target.cache.Sweep();
  const int width = std::max(1, device_.screen().width);
  const int height = std::max(1, device_.screen().height);
  // The smaller ratio keeps the whole screen visible: a 1280 x 720 screen on a 1920 x 1440 output
  // gives min(1.5, 2) = 1.5, leaving a strip at the bottom without scene content.
  const float scale = std::min(static_cast<float>(outputWidth) / static_cast<float>(width),
                               static_cast<float>(outputHeight) / static_cast<float>(height));
  Painter painter(target.renderer, target.cache, width, height, scale);
  painter.Fill(Color::Black());

  std::vector<Drawable*> drawables;
  std::vector<ScreenOverlay*> overlays;
  device_.ForEachObjectOfType<Drawable>([&](Drawable& d) {
    if (d.enabled) drawables.push_back(&d);
  });
  device_.ForEachObjectOfType<ScreenOverlay>([&](ScreenOverlay& o) {
    if (o.enabled) overlays.push_back(&o);
  });

  stats_ = {};
  const render_internal::LightSettings light{options.lightDirection, options.ambient, options.diffuse};
  // Each camera's scene is painted before the next camera starts, so later cameras cover earlier
  // ones. One that does not clear to a solid colour draws over the picture so far.
  for (Camera* camera : Camera::allCameras(device_)) {
    ++stats_.cameras;
    if (camera->clearFlags == Camera::ClearFlags::kSolidColor) painter.Fill(camera->backgroundColor);
    render_internal::SceneSink sink(*camera, light, width, height, scale);
    for (Drawable* d : drawables) {
      const int layer = d->gameObject().layer;
      // The range test must come first, since shifting a 32-bit value by a negative or larger
      // amount is undefined. Layer 3 tests mask bit 8.
      if (layer < 0 || layer > 31 || (camera->cullingMask & (1u << static_cast<unsigned>(layer))) == 0)
        continue;
      d->Collect(sink);
    }
    sink.Paint(painter);
  }

  // Higher orders end up on top; the stable sort keeps equal orders in the sequence they were
  // gathered.
  std::stable_sort(overlays.begin(), overlays.end(),
                   [](ScreenOverlay* a, ScreenOverlay* b) { return a->overlayOrder() < b->overlayOrder(); });
  for (ScreenOverlay* overlay : overlays) {
    // The pointers were collected before any drawing, so each overlay is checked again right
    // before its turn.
    if (overlay->IsAlive()) overlay->DrawOverlay(painter);
  }
  // Flush counts the last batch as a draw call, so it has to run before the statistics are read.
  painter.Flush();
  stats_.triangles = painter.triangleCount();
  stats_.drawCalls = painter.drawCalls();
}

void Renderer::DrawInto(SDL_Renderer* target) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(target, &width, &height) != 0 || width <= 0 || height <= 0) return;
  DrawFrame(TargetFor(target), width, height);
}

// A matching size reuses the surface along with its cached uploads. Otherwise teardown runs from
// dependent to owner: cache, renderer, surface.
bool Renderer::EnsureOffscreen(int width, int height) {
  if (offscreen_ && offscreen_->w == width && offscreen_->h == height) return true;
  if (offscreenRenderer_) {
    ForgetTarget(offscreenRenderer_);
    SDL_DestroyRenderer(offscreenRenderer_);
    offscreenRenderer_ = nullptr;
  }
  if (offscreen_) SDL_FreeSurface(offscreen_);
  offscreen_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!offscreen_) return false;
  offscreenRenderer_ = SDL_CreateSoftwareRenderer(offscreen_);
  return offscreenRenderer_ != nullptr;
}

bool Renderer::DrawOffscreen() {
  const int width = std::max(1, device_.screen().width);
  const int height = std::max(1, device_.screen().height);
  // With supersample 2, a 1280 x 720 screen is drawn at 2560 x 1440, which DrawFrame turns into a
  // scale of 2.
  const int ss = std::clamp(options.supersample, 1, 4);
  if (!EnsureOffscreen(width * ss, height * ss)) {
    device_.log().error("cannot make an offscreen surface of {}x{}: {}", width * ss, height * ss,
                        SDL_GetError());
    return false;
  }
  DrawFrame(TargetFor(offscreenRenderer_), width * ss, height * ss);
  // SDL may queue commands, so they are forced out before Capture reads the surface memory
  // directly.
  SDL_RenderFlush(offscreenRenderer_);
  return true;
}

// Repeats DrawOffscreen's size and clamp so that its sampling matches the surface just drawn.
// Returns null when drawing fails.
std::shared_ptr<Texture> Renderer::Capture() {
  if (!DrawOffscreen()) return nullptr;
  const int width = std::max(1, device_.screen().width);
  const int height = std::max(1, device_.screen().height);
  const int ss = std::clamp(options.supersample, 1, 4);

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const auto* pixels = static_cast<const std::uint8_t*>(offscreen_->pixels);
  // Pitch is in bytes and may exceed the row's pixels, hence the byte pointer arithmetic before
  // the cast to 32-bit words.
  const int pitch = offscreen_->pitch;
  const auto samples = static_cast<std::uint32_t>(ss * ss);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    if (ss == 1) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
      for (int x = 0; x < width; ++x, out += 4) {
        const std::uint32_t p = row[x];
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        // The surface's own alpha is dropped, so the captured picture is fully opaque.
        out[3] = 255;
      }
      continue;
    }
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t r = 0, g = 0, b = 0;
      for (int dy = 0; dy < ss; ++dy) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y * ss + dy) * pitch);
        for (int dx = 0; dx < ss; ++dx) {
          const std::uint32_t p = row[x * ss + dx];
          r += (p >> 16) & 0xff;
          g += (p >> 8) & 0xff;
          b += p & 0xff;
        }
      }
      // Integer division rounds down: at supersample 2, samples 255, 255, 0 and 0 sum to 510 and
      // give 127.
      out[0] = static_cast<std::uint8_t>(r / samples);
      out[1] = static_cast<std::uint8_t>(g / samples);
      out[2] = static_cast<std::uint8_t>(b / samples);
      out[3] = 255;
    }
  }
  return Texture::Adopt(width, height, std::move(rgba));
}

// Returns nullopt on success and an error text otherwise.
std::optional<std::string> Renderer::Screenshot(const std::filesystem::path& file) {
  const std::shared_ptr<Texture> frame = Capture();
  if (!frame) return "the frame could not be drawn: " + std::string(SDL_GetError());
  if (file.has_parent_path()) {
    std::error_code ignored;
    // A failure here is not reported by itself; if the directory is really absent, saving the PNG
    // fails and gives the error.
    std::filesystem::create_directories(file.parent_path(), ignored);
  }
  // The surface made below points into this memory instead of copying it, so `bytes` must outlive
  // the surface.
  const auto bytes = frame->rgbaTopDown();
  // SDL only reads the pixels here, so the cast away from const is harmless.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(bytes.data()), frame->width(),
                                         frame->height(), 32, frame->width() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return "cannot wrap the frame: " + std::string(SDL_GetError());
  const int result = IMG_SavePNG(surface, file.string().c_str());
  SDL_FreeSurface(surface);
  if (result != 0) return "cannot write " + file.string() + ": " + std::string(IMG_GetError());
  return std::nullopt;
}

std::optional<std::string> TakeScreenshot(Device& device, const std::string& file) {
  Renderer* renderer = device.GetSubsystem<Renderer>();
  if (!renderer) return std::string("this device draws nothing (no renderer)");
  return renderer->Screenshot(file);
}

}  // namespace engine
