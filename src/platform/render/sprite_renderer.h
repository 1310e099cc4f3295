#pragma once
// Draws a sprite as a flat quad in the object's local xy plane, seen from both sides, with a tint. Its
// world size is the sprite's size in pixels over its pixelsPerUnit, times the object's scale.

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

  Sprite sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  void Collect(render_internal::SceneSink& sink) override;

  Color animatedColor() const override { return color; }
  void SetAnimatedColor(const Color& c) override { color = c; }
};

}  // namespace engine
