#pragma once
// Lays out styled runs of text into lines (wrapping at spaces, breaking words longer than a line) and draws
// them into one picture, each run in its own colour.

#include <memory>
#include <optional>
#include <vector>

#include "platform/render/color.h"
#include "platform/render/texture.h"
#include "platform/ui/internal/rich_text.h"

namespace engine::ui_internal {

class FontLibrary;

struct LayoutRequest {
  std::vector<TextRun> runs;
  int pixelSize = 14;          // the text's own size, in target pixels
  float pixelsPerUnit = 1.0f;  // converts <size=N> (canvas units) to pixels
  bool bold = false;
  bool italic = false;
  Color color = Color::White();  // runs without a colour of their own
  float lineSpacing = 1.0f;
  float alignX = 0.0f;             // 0 left, 0.5 centred, 1 right
  std::optional<float> wrapWidth;  // pixels
  std::optional<float> maxHeight;  // pixels; later lines are dropped, the first always stays
};

struct TextBlock {
  std::shared_ptr<Texture> image;  // null when nothing is visible
  int width = 0;                   // pixels
  int height = 0;
  // The end of the text, for an input field's caret: pixels from the block's top-left corner.
  float caretX = 0;
  float caretY = 0;
  float caretHeight = 0;
  bool fits = true;  // every line is shown and, when not wrapping, no line is wider than wrapWidth
  bool fontMissing = false;
};

// With `draw` false only the sizes are computed.
TextBlock LayoutText(FontLibrary& fonts, const LayoutRequest& request, bool draw);

}  // namespace engine::ui_internal
