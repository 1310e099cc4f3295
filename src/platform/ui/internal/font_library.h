#pragma once
// The fonts of one device (DejaVu Sans in four styles), opened at the pixel sizes texts ask for. The most
// recently used sizes stay open.

#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/per_device.h"
#include "platform/log.h"

namespace engine {
class Device;
}

namespace engine::ui_internal {

class FontLibrary {
 public:
  explicit FontLibrary(std::shared_ptr<Logger> log);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  static FontLibrary& For(Device& device);

  // Null when the font file cannot be opened (reported once per file).
  TTF_Font* Get(bool bold, bool italic, int pixelSize);

 private:
  struct Entry {
    bool bold;
    bool italic;
    int size;
    TTF_Font* font;
    std::uint64_t lastUse;
  };

  // One library per device, so two devices in one process never share font state.
  static inline PerDevice<std::shared_ptr<FontLibrary>>
      slot_;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

  std::shared_ptr<Logger> log_;
  bool ready_ = false;
  std::vector<Entry> fonts_;
  std::vector<std::string> missing_;
  std::uint64_t clock_ = 0;
};

}  // namespace engine::ui_internal
