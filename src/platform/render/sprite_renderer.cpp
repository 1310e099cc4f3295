/*
 * Turns a sprite into textured world-space quads and hands them to the scene sink. Simple mode
 * sends one quad. Tiled mode lays a grid from the pivot-shifted corner and cuts the last row and
 * column in size and texture range alike, so the pattern is not squeezed.
 */
#include "platform/render/sprite_renderer.h"

#include <cmath>
#include <glm/common.hpp>
#include <glm/vec4.hpp>
#include <utility>

#include "platform/render/internal/scene_sink.h"
#include "platform/render/transform_matrix.h"

namespace engine {

void SpriteRenderer::Collect(render_internal::SceneSink& sink) {
  if (!sprite || color.a <= 0) return;
  const Rect region = sprite.textureRect();
  // A scale of zero or less falls back to 100, so a 200x50 region becomes 2 by 0.5 local units.
  const float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 100.0f;
  const glm::vec2 tile{region.width / ppu, region.height / ppu};
  if (tile.x <= 0 || tile.y <= 0) return;
  const glm::mat4 model = LocalToWorldMatrix(transform());
  const float tw = static_cast<float>(sprite.texture->width());
  const float th = static_cast<float>(sprite.texture->height());
  const Rect uv{region.xMin() / tw, region.yMin() / th, region.width / tw, region.height / th};

  // One quad of `extent` at `origin` (local), showing the fraction `part` of the sprite from its corner.
  auto quad = [&](glm::vec2 origin, glm::vec2 extent, glm::vec2 part) {
    const glm::vec3 corners[4] = {
        glm::vec3(model * glm::vec4(origin.x, origin.y, 0, 1)),
        glm::vec3(model * glm::vec4(origin.x + extent.x, origin.y, 0, 1)),
        glm::vec3(model * glm::vec4(origin.x + extent.x, origin.y + extent.y, 0, 1)),
        glm::vec3(model * glm::vec4(origin.x, origin.y + extent.y, 0, 1))};
    float u0 = uv.xMin(), u1 = uv.xMin() + uv.width * part.x;
    float v0 = uv.yMin(), v1 = uv.yMin() + uv.height * part.y;
    // Swapping texture coordinates mirrors the picture inside each quad; the quad itself does not
    // move.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    const glm::vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    sink.AddQuad(corners, uvs, color, sprite.texture.get(), sortingOrder);
  };

  if (drawMode == DrawMode::kSimple) {
    quad(-sprite.pivot * tile, tile, {1, 1});
    return;
  }
  const glm::vec2 area = glm::max(size, glm::vec2(0.0f));
  const glm::vec2 start = -sprite.pivot * area;
  // A bound on the tiles drawn keeps a mistaken size from flooding the frame.
  constexpr int kMaxTiles = 4096;
  // The small subtraction absorbs rounding: a ratio of 3.00001 stays at 3 columns instead of
  // adding a sliver, while 2.5 still gives 3.
  const int columns = static_cast<int>(std::ceil(area.x / tile.x - 1e-4f));
  const int rows = static_cast<int>(std::ceil(area.y / tile.y - 1e-4f));
  if (columns <= 0 || rows <= 0 || columns * rows > kMaxTiles) return;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const glm::vec2 origin = start + tile * glm::vec2(static_cast<float>(i), static_cast<float>(j));
      // With tile width 1 and area width 2.5, the third column starts 2 units in, is 0.5 wide and
      // shows half the texture width.
      const glm::vec2 extent = glm::min(tile, start + area - origin);
      quad(origin, extent, extent / tile);
    }
  }
}

}  // namespace engine
