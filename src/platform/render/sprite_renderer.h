#pragma once
// Draws a sprite as a flat quad in the object's local xy plane, seen from both sides, with a tint. Its
// world size is the sprite's size in pixels over its pixelsPerUnit, times the object's scale. In tiled mode
// the sprite repeats at that size over `size` (local units, around the sprite's pivot), with the last row and
// column cut to fit: a ground pattern over a whole floor.

#include <glm/vec2.hpp>
#include <utility>

#include "platform/render/animatable.h"
#include "platform/render/color.h"
#include "platform/render/drawable.h"
#include "platform/render/sprite.h"

namespace engine {

class SpriteRenderer : public Drawable, public ColorAnimatable {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(Sprite shown, Color tint = Color::White())
      : sprite(std::move(shown)), color(tint) {}

  enum class DrawMode { kSimple, kTiled };

  Sprite sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;
  DrawMode drawMode = DrawMode::kSimple;
  glm::vec2 size{1.0f, 1.0f};  // tiled mode only

  void Collect(render_internal::SceneSink& sink) override;

  Color animatedColor() const override { return color; }
  void SetAnimatedColor(const Color& c) override { color = c; }
};

}  // namespace engine
