#pragma once
// The markup texts may carry: <color=#rrggbbaa>...</color> (also #rrggbb and colour names), <b>, <i>, and
// <size=N>. A tag that is malformed, unknown or closes nothing is shown as it is; a tag left open runs to
// the end of the text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/color.h"

namespace engine::ui_internal {

struct RunStyle {
  bool bold = false;
  bool italic = false;
  std::optional<int> size;     // canvas units; the text's own size when absent
  std::optional<Color> color;  // the text's own colour when absent
  friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

struct TextRun {
  std::string text;
  RunStyle style;
};

std::vector<TextRun> ParseRichText(std::string_view markup);
// The text as shown: markup removed.
std::string StripRichText(std::string_view markup);

}  // namespace engine::ui_internal
