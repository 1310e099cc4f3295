/*
 * Images pass through an SDL surface on their way to and from disk, and SDL2_image does the
 * encoding and decoding. Saving gives up before touching the path if the image is empty or no
 * surface can be made.
 */
#include "scenes/art/png.h"

#include <SDL.h>
#include <SDL_image.h>

#include "scenes/art/surface.h"

namespace art {

bool SavePng(const Image& image, const std::filesystem::path& path) {
  if (image.empty()) return false;
  SurfacePtr surface = CreateSurface(image);
  if (!surface) return false;
  return IMG_SavePNG(surface.get(), path.string().c_str()) == 0;
}

std::optional<Image> LoadPng(const std::filesystem::path& path) {
  SurfacePtr loaded(IMG_Load(path.string().c_str()));
  if (!loaded) return std::nullopt;
  return ImageFromSurface(loaded.get());
}

}  // namespace art
