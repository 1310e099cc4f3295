/*
 * Opens fonts on demand and caches them by weight, slant and pixel size, at most 48 at once. For
 * creates a device's library on first use, and Get stamps the entry it returns with a rising
 * counter, so the lowest stamp marks the font to close when the cache is full. If the font
 * renderer fails to start, Get returns null from then on.
 */
#include "platform/ui/internal/font_library.h"

#include <algorithm>
#include <utility>

#include "platform/engine/device.h"

#ifndef BREVANTA_FONT_DIR
#define BREVANTA_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace engine::ui_internal {
namespace {

constexpr std::size_t kOpenFonts = 48;

const char* FileFor(bool bold, bool italic) {
  if (bold && italic) return "DejaVuSans-BoldOblique.ttf";
  if (bold) return "DejaVuSans-Bold.ttf";
  if (italic) return "DejaVuSans-Oblique.ttf";
  return "DejaVuSans.ttf";
}

}  // namespace

FontLibrary::FontLibrary(std::shared_ptr<Logger> log) : log_(std::move(log)) {
  ready_ = TTF_Init() == 0;
  if (!ready_ && log_) log_->error("cannot start the font renderer: {}", TTF_GetError());
}

// Fonts have to be closed while the renderer is still running, so TTF_Quit comes last.
FontLibrary::~FontLibrary() {
  for (Entry& e : fonts_) TTF_CloseFont(e.font);
  if (ready_) TTF_Quit();
}

FontLibrary& FontLibrary::For(Device& device) {
  std::shared_ptr<FontLibrary>& library = slot_.GetFor(device);
  if (!library) library = std::make_shared<FontLibrary>(device.logger());
  return *library;
}

// The library keeps ownership, and a later call may close the returned font to make room, so
// callers should not hold the pointer across calls.
TTF_Font* FontLibrary::Get(bool bold, bool italic, int pixelSize) {
  if (!ready_) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, 1000);
  ++clock_;
  for (Entry& e : fonts_) {
    if (e.bold == bold && e.italic == italic && e.size == pixelSize) {
      e.lastUse = clock_;
      return e.font;
    }
  }
  const std::string path = std::string(BREVANTA_FONT_DIR) + "/" + FileFor(bold, italic);
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font) {
    if (std::find(missing_.begin(), missing_.end(), path) == missing_.end()) {
      missing_.push_back(path);
      if (log_) log_->error("cannot open font {}: {}", path, TTF_GetError());
    }
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // Runs after the new font has opened, so a failed open costs no cached entry.
  if (fonts_.size() >= kOpenFonts) {
    auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                   [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    TTF_CloseFont(oldest->font);
    fonts_.erase(oldest);
  }
  fonts_.push_back({bold, italic, pixelSize, font, clock_});
  return font;
}

}  // namespace engine::ui_internal
