/*
 * Renders a string into a picture and draws it as a tinted quad inside the object's rectangle.
 * Paint gathers what determines the picture into a Shape, and Bake lays the text out again only
 * when that differs from the previous one. Layout works in pixels, so lengths are multiplied by
 * the canvas scale on the way in and divided by it on the way out. The preferred sizes run their
 * own layouts and leave the baked picture alone.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <glm/vec4.hpp>
#include <utility>

#include "platform/render/painter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/internal/font_library.h"
#include "platform/ui/internal/rich_text.h"
#include "platform/ui/internal/text_layout.h"
#include "platform/ui/internal/ui_tree.h"
#include "platform/ui/rect_transform.h"

namespace engine {
namespace {

// The share of the free width placed left of the text: 0 left, 0.5 centre, 1 right. The default
// case covers the right-hand column.
float AlignX(TextAnchor a) {
  switch (a) {
    case TextAnchor::kUpperLeft:
    case TextAnchor::kMiddleLeft:
    case TextAnchor::kLowerLeft:
      return 0.0f;
    case TextAnchor::kUpperCenter:
    case TextAnchor::kMiddleCenter:
    case TextAnchor::kLowerCenter:
      return 0.5f;
    default:
      return 1.0f;
  }
}

// 0 top, 0.5 middle, 1 bottom.
float AlignY(TextAnchor a) {
  switch (a) {
    case TextAnchor::kUpperLeft:
    case TextAnchor::kUpperCenter:
    case TextAnchor::kUpperRight:
      return 0.0f;
    case TextAnchor::kMiddleLeft:
    case TextAnchor::kMiddleCenter:
    case TextAnchor::kMiddleRight:
      return 0.5f;
    default:
      return 1.0f;
  }
}

// The wrap width and maximum height are in pixels, and an empty optional means that limit is not
// set. With rich text off, the string becomes one run with default styling, so its markup is shown
// literally.
ui_internal::LayoutRequest RequestFor(const std::string& text, bool richText, int pixelSize, FontStyle style,
                                      Color color, float lineSpacing, float alignX, std::optional<float> wrap,
                                      std::optional<float> maxHeight, float pixelsPerUnit) {
  ui_internal::LayoutRequest r;
  if (richText) {
    r.runs = ui_internal::ParseRichText(text);
  } else {
    r.runs = {{text, {}}};
  }
  r.pixelSize = pixelSize;
  r.pixelsPerUnit = pixelsPerUnit;
  r.bold = style == FontStyle::kBold || style == FontStyle::kBoldAndItalic;
  r.italic = style == FontStyle::kItalic || style == FontStyle::kBoldAndItalic;
  r.color = color;
  r.lineSpacing = lineSpacing;
  r.alignX = alignX;
  r.wrapWidth = wrap;
  r.maxHeight = maxHeight;
  return r;
}

}  // namespace

std::string Text::displayedText() const {
  return supportRichText ? ui_internal::StripRichText(text) : text;
}

// At a scale of 1.5, a fontSize of 14 is laid out at 21 pixels, and a block 90 pixels wide reports
// 60 units. Without a canvas the scale is 1. The closing false is passed where only measurements
// are used; Bake passes true where it takes the image.
float Text::preferredWidth() const {
  const Canvas* c = canvas();
  const float ppu = c ? c->scale() : 1.0f;
  auto& fonts = ui_internal::FontLibrary::For(device());
  const auto block = ui_internal::LayoutText(
      fonts,
      RequestFor(text, supportRichText,
                 std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu))), fontStyle,
                 color, lineSpacing, 0, std::nullopt, std::nullopt, ppu),
      false);
  return static_cast<float>(block.width) / ppu;
}

// Wraps at the rectangle's current width, so the result is only as current as that width. It
// measures at fontSize even when best fit is on.
float Text::preferredHeight() const {
  const Canvas* c = canvas();
  const float ppu = c ? c->scale() : 1.0f;
  const RectTransform* r = rectTransform();
  std::optional<float> wrap;
  if (r && horizontalOverflow == HorizontalWrapMode::kWrap) wrap = r->rect().width * ppu;
  auto& fonts = ui_internal::FontLibrary::For(device());
  const auto block = ui_internal::LayoutText(
      fonts,
      RequestFor(text, supportRichText,
                 std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu))), fontStyle,
                 color, lineSpacing, 0, wrap, std::nullopt, ppu),
      false);
  return static_cast<float>(block.height) / ppu;
}

// Remembers one shape only. The returned reference points at the member, which the next call with
// a different shape overwrites.
const Text::Baked& Text::Bake(const Shape& shape) {
  if (bakedShape_ && *bakedShape_ == shape) return baked_;
  auto& fonts = ui_internal::FontLibrary::For(device());
  const Color base = Color::From32(shape.color);
  int size = shape.pixelSize;
  if (shape.bestFit) {
    // The largest size whose layout fits; sizes are whole canvas units, as the limits are.
    int lo = std::max(1, shape.minSize);
    // Raising the upper limit to the lower one keeps the range from being empty when the limits
    // are reversed.
    int hi = std::max(lo, shape.maxSize);
    auto pixels = [&](int units) {
      return std::max(1, static_cast<int>(std::lround(static_cast<float>(units) * shape.pixelsPerUnit)));
    };
    auto fits = [&](int units) {
      return ui_internal::LayoutText(
                 fonts,
                 RequestFor(shape.text, shape.richText, pixels(units), shape.style, base, shape.lineSpacing,
                            shape.alignX, shape.wrapWidth,
                            shape.maxHeight ? shape.maxHeight : std::optional<float>(), shape.pixelsPerUnit),
                 false)
          .fits;
    };
    // Starting from the smallest size gives a result even if nothing fits. The search halves the
    // range, relying on larger sizes not fitting once a smaller one fails: for 10..40 it tries 25,
    // then 33 if that fits or 17 if not, and needs at most five layouts.
    int best = lo;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (fits(mid)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // The search runs in canvas units, while the final layout needs pixels.
    size = pixels(best);
  }
  const auto block = ui_internal::LayoutText(
      fonts,
      RequestFor(shape.text, shape.richText, size, shape.style, base, shape.lineSpacing, shape.alignX,
                 shape.wrapWidth, shape.maxHeight, shape.pixelsPerUnit),
      true);
  baked_ = {block.image, block.width, block.height, block.caretX, block.caretY, block.caretHeight};
  bakedShape_ = shape;
  return baked_;
}

void Text::Paint(ui_internal::PaintContext& context) {
  const RectTransform* r = rectTransform();
  if (!r) return;
  const Rect area = r->rect();
  // The floor keeps the later divisions by ppu finite when the canvas scale is zero.
  const float ppu = std::max(1e-3f, context.pixelsPerUnit);
  Shape shape;
  shape.text = text;
  shape.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu)));
  shape.style = fontStyle;
  // Opacity is left out of the shape and joins the vertex colour below. The red, green and blue
  // parts are baked in, so changing those does redraw the picture.
  shape.color = Color(color.r, color.g, color.b, 1.0f).To32();
  shape.lineSpacing = lineSpacing;
  shape.alignX = AlignX(alignment);
  if (horizontalOverflow == HorizontalWrapMode::kWrap) shape.wrapWidth = area.width * ppu;
  if (verticalOverflow == VerticalWrapMode::kTruncate) shape.maxHeight = area.height * ppu;
  shape.richText = supportRichText;
  shape.bestFit = resizeTextForBestFit;
  shape.minSize = resizeTextMinSize;
  shape.maxSize = resizeTextMaxSize;
  shape.pixelsPerUnit = ppu;
  const Baked& baked = Bake(shape);

  // The block in local units, placed by the alignment.
  const float bw = static_cast<float>(baked.width) / ppu;
  const float bh = static_cast<float>(baked.height) / ppu;
  // In an area 200 wide, a centred block of 120 starts 40 from the left. A block larger than the
  // area makes the free space negative, so centred text spills out equally on both sides.
  const float left = area.xMin() + (area.width - bw) * AlignX(alignment);
  // Local y grows upwards, so the alignment fraction is taken down from the top edge.
  const float top = area.yMax() - (area.height - bh) * AlignY(alignment);
  // The text's own colour is already in the picture; multiplying by it here again would darken the
  // text.
  Color tint = transitionTint();
  tint.a *= color.a * context.alpha;
  const Color32 vertex = tint.To32();

  auto toScreen = [&](glm::vec2 p) { return glm::vec2(context.matrix * glm::vec4(p, 0.0f, 1.0f)); };
  if (baked.image) {
    glm::vec2 corners[4] = {toScreen({left, top - bh}), toScreen({left + bw, top - bh}),
                            toScreen({left + bw, top}), toScreen({left, top})};
    // An upright text lands on whole target pixels, so its glyphs stay as sharp as they were drawn.
    if (std::abs(corners[0].y - corners[1].y) < 1e-3f && std::abs(corners[0].x - corners[3].x) < 1e-3f) {
      const float s = context.painter.scale();
      const glm::vec2 topLeft = corners[3] * s;
      // At a painter scale of 2, a corner at x = 5.2 lies on pixel 10.4, rounds to 10 and shifts
      // by -0.2. All four corners take the same shift, so the size is unchanged.
      const glm::vec2 snap = (glm::vec2(std::round(topLeft.x), std::round(topLeft.y)) - topLeft) / s;
      for (glm::vec2& c : corners) c += snap;
    }
    // Follows the order of the corners, bottom-left first and then anticlockwise, with v = 1 at
    // the top.
    const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    context.painter.DrawQuad(baked.image.get(), corners, uvs, vertex);
  }
  // Drawn outside the image check, so the caret can appear even when there is no picture.
  if (caretVisible_) {
    const float x = left + baked.caretX / ppu;
    // caretY counts down from the block's top to the caret's upper end, and the rectangle extends
    // h below it.
    const float y = top - baked.caretY / ppu;
    const float h = std::max(baked.caretHeight / ppu, static_cast<float>(fontSize));
    // At least two pixels wide: at a scale of 1 a fontSize of 14 gives 1.12, so 2 is used, while
    // 50 gives 4.
    const float w = std::max(2.0f / ppu, static_cast<float>(fontSize) * 0.08f);
    // The caret has no baked picture to carry the text colour, so the full colour is applied here.
    Color caret = color * transitionTint();
    caret.a *= context.alpha;
    ui_internal::PaintRect(context, {x, y - h, w, h}, {0, 0, 1, 1}, nullptr, caret.To32());
  }
}

}  // namespace engine
