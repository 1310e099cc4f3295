#pragma once

#include <memory>
#include <optional>

#include "scenes/art/image.h"

struct SDL_Surface;

namespace art {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const;
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A new RGBA32 surface holding a copy of the image's pixels (for SDL_CreateTextureFromSurface or
// IMG_SavePNG); null if SDL cannot allocate it.
SurfacePtr CreateSurface(const Image& image);

// The pixels of a surface of any format, converted to RGBA; empty when SDL cannot convert it.
std::optional<Image> ImageFromSurface(SDL_Surface* surface);

}  // namespace art
