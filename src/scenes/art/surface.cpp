/*
 * Copies pixels between Image and SDL surfaces through RGBA32, whose bytes run R, G, B, A on every
 * host. Rows are copied one by one because a surface's pitch may include padding.
 */
#include "scenes/art/surface.h"

#include <SDL.h>

#include <cstring>

#include "scenes/art/internal/surface_lock.h"

namespace art {

void SurfaceDeleter::operator()(SDL_Surface* s) const {
  SDL_FreeSurface(s);
}

SurfacePtr CreateSurface(const Image& image) {
  SurfacePtr surface(
      SDL_CreateRGBSurfaceWithFormat(0, image.width(), image.height(), 32, SDL_PIXELFORMAT_RGBA32));
  if (!surface) return nullptr;
  internal::SurfaceLock lock(surface.get());
  if (!lock.locked()) return nullptr;
  for (int y = 0; y < image.height(); ++y) {
    // Each side advances by its own pitch; one copy of the whole block would skew the picture when
    // they differ.
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch,
                image.data() + static_cast<size_t>(y) * image.pitch(), image.pitch());
  }
  return surface;
}

std::optional<Image> ImageFromSurface(SDL_Surface* surface) {
  if (surface == nullptr) return std::nullopt;
  // Conversion makes a new surface even when the format already matches, so the caller's surface
  // is neither changed nor freed.
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return std::nullopt;
  internal::SurfaceLock lock(rgba.get());
  if (!lock.locked()) return std::nullopt;
  Image image(rgba->w, rgba->h);
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(image.data() + static_cast<size_t>(y) * image.pitch(),
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                image.pitch());
  }
  return image;
}

}  // namespace art
