#pragma once
// A text in DejaVu Sans, laid out in its rectangle: aligned, wrapped at spaces, with line spacing, and with
// rich-text markup (<color=#rrggbbaa>...</color>, also #rrggbb and colour names; <b>, <i>, <size=N>).
// fontSize is in canvas units. The picture is drawn at the final pixel size and kept until something that
// shapes it changes (alpha fades do not redraw it).

#include <memory>
#include <optional>
#include <string>

#include "platform/render/texture.h"
#include "platform/ui/graphic.h"

namespace engine {

enum class TextAnchor {
  kUpperLeft,
  kUpperCenter,
  kUpperRight,
  kMiddleLeft,
  kMiddleCenter,
  kMiddleRight,
  kLowerLeft,
  kLowerCenter,
  kLowerRight,
};

enum class FontStyle { kNormal, kBold, kItalic, kBoldAndItalic };
enum class HorizontalWrapMode { kWrap, kOverflow };
enum class VerticalWrapMode { kTruncate, kOverflow };

class InputField;

class Text : public Graphic {
 public:
  Text() = default;
  explicit Text(std::string shown, int size = 14, TextAnchor anchor = TextAnchor::kUpperLeft)
      : text(std::move(shown)), fontSize(size), alignment(anchor) {}

  std::string text;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::kNormal;
  TextAnchor alignment = TextAnchor::kUpperLeft;
  float lineSpacing = 1.0f;
  bool supportRichText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::kWrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::kTruncate;
  // Picks the largest size between the limits at which the whole text fits the rectangle.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  // The text as it reads on screen: markup removed.
  std::string displayedText() const;
  // Size the text wants at fontSize without wrapping (width) or wrapped to the rectangle (height), in
  // canvas units.
  float preferredWidth() const;
  float preferredHeight() const;

  void Paint(ui_internal::PaintContext& context) override;

 private:
  friend class InputField;

  struct Shape {
    std::string text;
    int pixelSize = 0;
    FontStyle style = FontStyle::kNormal;
    Color32 color;
    float lineSpacing = 0;
    float alignX = 0;
    std::optional<float> wrapWidth;
    std::optional<float> maxHeight;
    bool richText = true;
    bool bestFit = false;
    int minSize = 0;
    int maxSize = 0;
    float pixelsPerUnit = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  struct Baked {
    std::shared_ptr<Texture> image;
    int width = 0;
    int height = 0;
    float caretX = 0;
    float caretY = 0;
    float caretHeight = 0;
  };

  const Baked& Bake(const Shape& shape);

  // Set by an input field that has the focus.
  bool caretVisible_ = false;
  std::optional<Shape> bakedShape_;
  Baked baked_;
};

}  // namespace engine
