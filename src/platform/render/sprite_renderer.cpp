#include "platform/render/sprite_renderer.h"

#include <glm/vec4.hpp>

#include "platform/render/internal/scene_sink.h"
#include "platform/render/transform_matrix.h"

namespace engine {

void SpriteRenderer::Collect(render_internal::SceneSink& sink) {
  if (!sprite || color.a <= 0) return;
  const Rect region = sprite.textureRect();
  const float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 100.0f;
  const float w = region.width / ppu;
  const float h = region.height / ppu;
  const float x0 = -sprite.pivot.x * w;
  const float y0 = -sprite.pivot.y * h;
  const glm::mat4 model = LocalToWorldMatrix(transform());
  const glm::vec3 corners[4] = {
      glm::vec3(model * glm::vec4(x0, y0, 0, 1)), glm::vec3(model * glm::vec4(x0 + w, y0, 0, 1)),
      glm::vec3(model * glm::vec4(x0 + w, y0 + h, 0, 1)), glm::vec3(model * glm::vec4(x0, y0 + h, 0, 1))};
  const float tw = static_cast<float>(sprite.texture->width());
  const float th = static_cast<float>(sprite.texture->height());
  float u0 = region.xMin() / tw, u1 = region.xMax() / tw;
  float v0 = region.yMin() / th, v1 = region.yMax() / th;
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  const glm::vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  sink.AddQuad(corners, uvs, color, sprite.texture.get(), sortingOrder);
}

}  // namespace engine
