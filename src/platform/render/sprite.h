#pragma once
// A region of a texture with a pivot and a pixels-per-unit scale: what sprite renderers and images show.
// Sprites are small values that share their texture; two sprites are equal when they show the same
// region of the same texture.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>

#include "platform/render/rect.h"
#include "platform/render/texture.h"

namespace engine {

struct Sprite {
  std::shared_ptr<Texture> texture;
  // Region in texture pixels, origin bottom-left; an empty rectangle means the whole texture.
  Rect rect;
  // Point of the region placed at the object's position, in 0..1 of the region.
  glm::vec2 pivot{0.5f, 0.5f};
  // World size of one texture pixel is 1 / pixelsPerUnit.
  float pixelsPerUnit = 100.0f;
  // Unscaled margins (left, bottom, right, top) in pixels for sliced drawing of panels.
  glm::vec4 border{0.0f};

  static Sprite Create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100.0f,
                       glm::vec2 pivot = {0.5f, 0.5f});

  explicit operator bool() const { return texture != nullptr; }
  // The region actually shown (the whole texture when `rect` is empty).
  Rect textureRect() const;
  // Size in texture pixels.
  glm::vec2 size() const { return textureRect().size(); }

  friend bool operator==(const Sprite& a, const Sprite& b) {
    return a.texture == b.texture && a.rect == b.rect && a.pivot == b.pivot && a.border == b.border;
  }
};

}  // namespace engine
