#include "platform/render/painter.h"

#include <algorithm>
#include <cmath>

#include "platform/render/internal/texture_cache.h"

namespace engine {
namespace {

// SDL's software triangle filler overflows 32-bit sums (and crashes) when a textured triangle is both
// large on screen and spans many texels. Triangles above this product of doubled area (target pixels) and
// texel span are split, leaving a wide margin below the smallest failing case measured on SDL 2.26.
constexpr double kSoftwareTriangleLimit = 1.0e8;
constexpr int kMaxSplitDepth = 8;

PaintVertex Midpoint(const PaintVertex& a, const PaintVertex& b) {
  auto mix = [](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>((x + y + 1) / 2); };
  return {(a.position + b.position) * 0.5f,
          {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
           mix(a.color.a, b.color.a)},
          (a.uv + b.uv) * 0.5f};
}

float Cross(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

Painter::Painter(SDL_Renderer* target, render_internal::TextureCache& textures, int screenWidth,
                 int screenHeight, float scale)
    : target_(target),
      textures_(textures),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      scale_(scale) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(target_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  SDL_RenderSetClipRect(target_, nullptr);
}

Painter::~Painter() {
  Flush();
  SDL_RenderSetClipRect(target_, nullptr);
}

void Painter::Fill(const Color& color) {
  Flush();
  const Color32 c = color.To32();
  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawColor(target_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(target_);
  SetClip(clip_);
}

void Painter::SetClip(std::optional<Rect> screenRect) {
  Flush();
  clip_ = screenRect;
  if (!clip_) {
    SDL_RenderSetClipRect(target_, nullptr);
    return;
  }
  const float x0 = std::floor(clip_->xMin() * scale_);
  const float x1 = std::ceil(clip_->xMax() * scale_);
  const float y0 = std::floor((static_cast<float>(screenHeight_) - clip_->yMax()) * scale_);
  const float y1 = std::ceil((static_cast<float>(screenHeight_) - clip_->yMin()) * scale_);
  // An empty clip must still clip everything; SDL reads a zero-sized rectangle as "no clipping".
  const SDL_Rect rect{static_cast<int>(x0), static_cast<int>(y0), std::max(1, static_cast<int>(x1 - x0)),
                      std::max(1, static_cast<int>(y1 - y0))};
  if (clip_->empty()) {
    const SDL_Rect outside{-10, -10, 1, 1};
    SDL_RenderSetClipRect(target_, &outside);
  } else {
    SDL_RenderSetClipRect(target_, &rect);
  }
}

int Painter::ChooseLevel(const Texture& texture, std::span<const PaintVertex> triangles) const {
  double texels = 0;
  double pixels = 0;
  const double tw = texture.width();
  const double th = texture.height();
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const PaintVertex& a = triangles[i];
    const PaintVertex& b = triangles[i + 1];
    const PaintVertex& c = triangles[i + 2];
    texels += std::abs(static_cast<double>(Cross(a.uv, b.uv, c.uv))) * tw * th;
    pixels += std::abs(static_cast<double>(Cross(a.position, b.position, c.position))) * scale_ * scale_;
  }
  if (texels <= 0) return 0;
  if (pixels <= 1e-6) return render_internal::TextureCache::LevelCount(texture) - 1;
  const double ratio = texels / pixels;
  if (ratio <= 1.0) return 0;
  return static_cast<int>(std::floor(0.5 * std::log2(ratio)));
}

void Painter::DrawTriangles(const Texture* texture, std::span<const PaintVertex> triangles, int mipLevel) {
  if (triangles.size() < 3) return;
  SDL_Texture* upload = nullptr;
  int tw = 0;
  int th = 0;
  if (texture) {
    const int level = mipLevel >= 0 ? mipLevel : ChooseLevel(*texture, triangles);
    upload = textures_.Get(*texture, level);
    if (!upload) return;
    SDL_QueryTexture(upload, nullptr, nullptr, &tw, &th);
  }
  // Opaque pixels under opaque vertices need no blending, which SDL's software filler does several times
  // faster (the pitch covers most of the screen).
  bool opaque =
      std::all_of(triangles.begin(), triangles.end(), [](const PaintVertex& v) { return v.color.a == 255; });
  if (opaque && texture) opaque = textures_.IsOpaque(*texture);
  if (upload != batchTexture_ || opaque != batchOpaque_) {
    Flush();
    batchTexture_ = upload;
    batchOpaque_ = opaque;
  }
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    Emit(triangles[i], triangles[i + 1], triangles[i + 2], tw, th, 0);
  }
}

void Painter::DrawQuad(const Texture* texture, const glm::vec2 corners[4], const glm::vec2 uvs[4],
                       Color32 color) {
  const PaintVertex v[4] = {{corners[0], color, uvs[0]},
                            {corners[1], color, uvs[1]},
                            {corners[2], color, uvs[2]},
                            {corners[3], color, uvs[3]}};
  // Split along the top-left to bottom-right diagonal: SDL 2.26's software renderer samples some rectangles
  // split along the other diagonal wrongly.
  const PaintVertex triangles[6] = {v[3], v[0], v[1], v[3], v[1], v[2]};
  DrawTriangles(texture, triangles);
}

void Painter::Emit(const PaintVertex& a, const PaintVertex& b, const PaintVertex& c, int texWidth,
                   int texHeight, int depth) {
  if (software_ && batchTexture_ && depth < kMaxSplitDepth) {
    const double area2 =
        std::abs(static_cast<double>(Cross(a.position, b.position, c.position))) * scale_ * scale_;
    auto span = [&](const PaintVertex& p, const PaintVertex& q) {
      return std::max(std::abs(p.uv.x - q.uv.x) * static_cast<float>(texWidth),
                      std::abs(p.uv.y - q.uv.y) * static_cast<float>(texHeight));
    };
    const double texelSpan = std::max({span(a, b), span(b, c), span(c, a)});
    if (area2 * texelSpan > kSoftwareTriangleLimit) {
      const PaintVertex ab = Midpoint(a, b);
      const PaintVertex bc = Midpoint(b, c);
      const PaintVertex ca = Midpoint(c, a);
      Emit(a, ab, ca, texWidth, texHeight, depth + 1);
      Emit(ab, b, bc, texWidth, texHeight, depth + 1);
      Emit(ca, bc, c, texWidth, texHeight, depth + 1);
      Emit(ab, bc, ca, texWidth, texHeight, depth + 1);
      return;
    }
  }
  const float height = static_cast<float>(screenHeight_);
  for (const PaintVertex* v : {&a, &b, &c}) {
    batch_.push_back(SDL_Vertex{{v->position.x * scale_, (height - v->position.y) * scale_},
                                {v->color.r, v->color.g, v->color.b, v->color.a},
                                {v->uv.x, 1.0f - v->uv.y}});
  }
  ++triangles_;
}

void Painter::Flush() {
  if (batch_.empty()) return;
  const SDL_BlendMode mode = batchOpaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  if (batchTexture_) {
    SDL_SetTextureBlendMode(batchTexture_, mode);
  } else {
    SDL_SetRenderDrawBlendMode(target_, mode);
  }
  SDL_RenderGeometry(target_, batchTexture_, batch_.data(), static_cast<int>(batch_.size()), nullptr, 0);
  ++drawCalls_;
  batch_.clear();
}

}  // namespace engine
