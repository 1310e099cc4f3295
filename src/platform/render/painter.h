#pragma once
// The drawing surface of one frame: triangles in screen space, batched into SDL_RenderGeometry calls.
// The 3D pass and the user-interface kind both paint through it, so every picture element reaches the
// target the same way (window or offscreen) and textures are uploaded once per target.

#include <SDL.h>

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <span>
#include <vector>

#include "platform/render/color.h"
#include "platform/render/rect.h"
#include "platform/render/texture.h"

namespace engine {

namespace render_internal {
class TextureCache;
}

struct PaintVertex {
  glm::vec2 position{0.0f};  // screen pixels, origin bottom-left, y up
  Color32 color{255, 255, 255, 255};
  glm::vec2 uv{0.0f};  // texture space, v = 0 at the bottom
};

class Painter {
 public:
  // `scale` is the number of target pixels per screen pixel (above 1 for supersampling or a high-density
  // window).
  Painter(SDL_Renderer* target, render_internal::TextureCache& textures, int screenWidth, int screenHeight,
          float scale);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  float scale() const { return scale_; }

  // Fills the whole target, ignoring the clip rectangle.
  void Fill(const Color& color);
  // Limits later drawing to a screen rectangle; nothing lifts the limit.
  void SetClip(std::optional<Rect> screenRect);
  const std::optional<Rect>& clip() const { return clip_; }

  // Draws triangles (three vertices each). With a texture, vertex colours multiply its pixels. `mipLevel`
  // picks a reduced copy of the texture for minified drawing; a negative value chooses it from the
  // triangles' sizes.
  void DrawTriangles(const Texture* texture, std::span<const PaintVertex> triangles, int mipLevel = -1);
  // A quad given by its corners in order (bottom-left, bottom-right, top-right, top-left) with their uvs.
  // On the software renderer a large textured quad is drawn as a grid of smaller ones.
  void DrawQuad(const Texture* texture, const glm::vec2 corners[4], const glm::vec2 uvs[4], Color32 color);

  // Sends the batched triangles to the target.
  void Flush();

  int triangleCount() const { return triangles_; }
  int drawCalls() const { return drawCalls_; }

 private:
  void Emit(const PaintVertex& a, const PaintVertex& b, const PaintVertex& c, int texWidth, int texHeight,
            int depth);
  int ChooseLevel(const Texture& texture, std::span<const PaintVertex> triangles) const;
  // How many tiles along each side a quad is drawn in on the software renderer.
  int TilesFor(const Texture& texture, int level, const glm::vec2 corners[4], const glm::vec2 uvs[4]) const;

  SDL_Renderer* target_;
  render_internal::TextureCache& textures_;
  int screenWidth_;
  int screenHeight_;
  float scale_;
  bool software_ = false;
  std::optional<Rect> clip_;
  SDL_Texture* batchTexture_ = nullptr;
  bool batchOpaque_ = false;
  std::vector<SDL_Vertex> batch_;
  int triangles_ = 0;
  int drawCalls_ = 0;
};

}  // namespace engine
