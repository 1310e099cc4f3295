/*
 * Builds sprites from a texture, scale and pivot, and works out the region shown.
 */
#include "platform/render/sprite.h"

#include <utility>

namespace engine {

Sprite Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit, glm::vec2 pivot) {
  Sprite sprite;
  sprite.texture = std::move(texture);
  sprite.pixelsPerUnit = pixelsPerUnit;
  sprite.pivot = pivot;
  return sprite;
}

Rect Sprite::textureRect() const {
  if (!texture) return {};
  // A zero or negative side counts as empty.
  if (rect.empty())
    return {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return rect;
}

}  // namespace engine
