#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace art {

enum class FontFace { kSans, kSansBold, kCondensedBold, kMono };

// How much of each pixel a piece of text covers (0..1), row-major, row 0 at the top.
struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<float> coverage;
};

// The DejaVu faces opened through SDL2_ttf. Each library holds one reference on SDL2_ttf (TTF_Init in
// Create, TTF_Quit when destroyed; SDL2_ttf counts them) and its own open fonts, so several libraries and
// the engine's own text can live side by side. Not thread-safe: use one per thread.
class FontLibrary {
 public:
  // The fonts are looked up in `fontDir`; the default is the build's configured font folder.
  // Fails (nullptr) when SDL2_ttf cannot start; a missing font file only fails the texts that need it.
  static std::unique_ptr<FontLibrary> Create(std::filesystem::path fontDir = DefaultFontDir());
  static std::filesystem::path DefaultFontDir();

  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // `pixelSize` is the font's em size in pixels; `outline` grows every glyph by that many pixels (for a
  // contour drawn under the plain text). Empty when the text is empty or the font cannot be opened.
  std::optional<TextMask> Render(std::string_view utf8, FontFace face, int pixelSize, int outline = 0);

 private:
  struct Fonts;
  explicit FontLibrary(std::unique_ptr<Fonts> fonts);
  std::unique_ptr<Fonts> fonts_;
};

}  // namespace art
