/*
 * Turns UTF-8 text into a grid of coverage values with SDL2_ttf. Create starts SDL2_ttf and gives
 * the font folder to a Fonts cache; Render gets a handle from that cache, draws the text in white
 * and copies the alpha channel into a TextMask. Handles belong to the cache and stay open until
 * the library is destroyed.
 */
#include "scenes/art/font_library.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cassert>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "scenes/art/internal/surface_lock.h"

namespace art {
namespace {

const char* FileOf(FontFace face) {
  switch (face) {
    case FontFace::kSans:
      return "DejaVuSans.ttf";
    case FontFace::kSansBold:
      return "DejaVuSans-Bold.ttf";
    case FontFace::kCondensedBold:
      return "DejaVuSansCondensed-Bold.ttf";
    case FontFace::kMono:
      return "DejaVuSansMono.ttf";
  }
  // Reached only by a value outside the enumerators.
  return "DejaVuSans.ttf";
}

}  // namespace

struct FontLibrary::Fonts {
  std::filesystem::path dir;
  // Outline is a state of the TTF_Font itself, so each outline width needs its own handle.
  std::map<std::tuple<FontFace, int, int>, TTF_Font*> open;

  ~Fonts() {
    for (auto& [key, font] : open) TTF_CloseFont(font);
  }

  // Opens a font on first use and returns the same handle afterwards; the caller must not close
  // it. A failed open is not stored, so the next request tries again.
  TTF_Font* Get(FontFace face, int size, int outline) {
    const auto key = std::make_tuple(face, size, outline);
    if (auto it = open.find(key); it != open.end()) return it->second;
    const std::string path = (dir / FileOf(face)).string();
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    if (font == nullptr) return nullptr;
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    if (outline > 0) TTF_SetFontOutline(font, outline);
    open.emplace(key, font);
    return font;
  }
};

std::filesystem::path FontLibrary::DefaultFontDir() {
  return BREVANTA_FONT_DIR;
}

std::unique_ptr<FontLibrary> FontLibrary::Create(std::filesystem::path fontDir) {
  // Returning here skips TTF_Quit, which is right because a failed start holds no reference to
  // give back.
  if (TTF_Init() != 0) return nullptr;
  auto fonts = std::make_unique<Fonts>();
  fonts->dir = std::move(fontDir);
  return std::unique_ptr<FontLibrary>(new FontLibrary(std::move(fonts)));
}

FontLibrary::FontLibrary(std::unique_ptr<Fonts> fonts) : fonts_(std::move(fonts)) {}

FontLibrary::~FontLibrary() {
  // Fonts must be closed while SDL2_ttf is still up.
  fonts_.reset();
  TTF_Quit();
}

std::optional<TextMask> FontLibrary::Render(std::string_view utf8, FontFace face, int pixelSize,
                                            int outline) {
  if (utf8.empty() || pixelSize <= 0) return std::nullopt;
  // Negative outlines become 0 and so share the plain font's cache entry.
  TTF_Font* font = fonts_->Get(face, pixelSize, std::max(outline, 0));
  if (font == nullptr) return std::nullopt;
  // A string_view need not end in a null byte, which the C call requires.
  const std::string text(utf8);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (rendered == nullptr) return std::nullopt;
  // Blended output is 32-bit ARGB; converting pins the layout down instead of trusting it.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (argb == nullptr) return std::nullopt;
  TextMask mask;
  mask.width = argb->w;
  mask.height = argb->h;
  mask.coverage.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
  bool read = false;
  {
    // The inner scope ends the lock before the surface is freed.
    internal::SurfaceLock lock(argb);
    read = lock.locked();
    for (int y = 0; read && y < argb->h; ++y) {
      // Rows are stepped in bytes by pitch, since a surface row can be longer than its pixels.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                          static_cast<ptrdiff_t>(y) * argb->pitch);
      for (int x = 0; x < argb->w; ++x) {
        // Alpha is the top byte of an ARGB8888 pixel, so 0x80FFFFFF gives 128 / 255, about 0.5.
        mask.coverage[static_cast<size_t>(y) * static_cast<size_t>(argb->w) + static_cast<size_t>(x)] =
            static_cast<float>(row[x] >> 24) / 255.0f;
      }
    }
  }
  SDL_FreeSurface(argb);
  if (!read) return std::nullopt;
  return mask;
}

}  // namespace art
