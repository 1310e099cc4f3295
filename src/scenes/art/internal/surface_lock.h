#pragma once

#include <SDL.h>

namespace art::internal {

// Holds an SDL surface locked for direct pixel access for the lifetime of the object (a no-op for the
// plain software surfaces used here, but RLE surfaces need it).
class SurfaceLock {
 public:
  explicit SurfaceLock(SDL_Surface* s) : surface_(s) { locked_ = SDL_LockSurface(surface_) == 0; }
  ~SurfaceLock() {
    if (locked_) SDL_UnlockSurface(surface_);
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  bool locked() const { return locked_; }

 private:
  SDL_Surface* surface_;
  bool locked_ = false;
};

}  // namespace art::internal
