#include "platform/render/painter.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "platform/render/internal/texture_cache.h"

namespace engine {
namespace {

// SDL's software triangle filler overflows 32-bit sums (and crashes) when a textured triangle is both
// large on screen and spans many texels. Triangles above this product of doubled area (target pixels) and
// texel span are split, leaving a wide margin below the smallest failing case measured on SDL 2.26.
constexpr double kSoftwareTriangleLimit = 1.0e8;
constexpr int kMaxSplitDepth = 8;
// A quad is never cut into more tiles than this along each side.
constexpr int kMaxTiles = 64;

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
  // Split along the top-left to bottom-right diagonal: SDL 2.26's software renderer samples some rectangles
  // split along the other diagonal wrongly.
  constexpr int kOrder[6] = {3, 0, 1, 3, 1, 2};
  PaintVertex whole[6];
  for (int k = 0; k < 6; ++k) whole[k] = {corners[kOrder[k]], color, uvs[kOrder[k]]};
  const int level = texture ? ChooseLevel(*texture, whole) : 0;
  const int tiles = software_ && texture ? TilesFor(*texture, level, corners, uvs) : 1;
  if (tiles == 1) {
    DrawTriangles(texture, whole, level);
    return;
  }
  // A large textured quad on the software renderer goes as a grid of quads small enough never to be
  // split: its triangle filler overflows on large ones (see Emit), and once a quad is split into smaller
  // triangles SDL 2.26 takes some neighbouring pieces for rectangles and paints them wrongly (empty, or
  // in one colour). Whole small quads split along the good diagonal are painted right.
  const auto at = [](const glm::vec2* v, glm::vec2 st) {
    return glm::mix(glm::mix(v[0], v[1], st.x), glm::mix(v[3], v[2], st.x), st.y);
  };
  std::vector<PaintVertex> grid;
  grid.reserve(static_cast<std::size_t>(tiles) * static_cast<std::size_t>(tiles) * 6);
  const float step = 1.0f / static_cast<float>(tiles);
  for (int row = 0; row < tiles; ++row) {
    for (int column = 0; column < tiles; ++column) {
      // The last tile ends exactly on the far edge, so no seam opens from rounding.
      const float s0 = static_cast<float>(column) * step;
      const float s1 = column + 1 == tiles ? 1.0f : static_cast<float>(column + 1) * step;
      const float t0 = static_cast<float>(row) * step;
      const float t1 = row + 1 == tiles ? 1.0f : static_cast<float>(row + 1) * step;
      const glm::vec2 cs[4] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
      for (int k : kOrder) grid.push_back({at(corners, cs[k]), color, at(uvs, cs[k])});
    }
  }
  DrawTriangles(texture, grid, level);
}

int Painter::TilesFor(const Texture& texture, int level, const glm::vec2 corners[4],
                      const glm::vec2 uvs[4]) const {
  SDL_Texture* upload = textures_.Get(texture, level);
  int tw = 0;
  int th = 0;
  if (!upload || SDL_QueryTexture(upload, nullptr, nullptr, &tw, &th) != 0) return 1;
  // The measure Emit splits by, for one of the quad's halves; an n x n grid divides it by n^3. Tiles stay
  // at half the limit so rounding never tips one over it.
  const double area2 =
      std::abs(static_cast<double>(Cross(corners[0], corners[1], corners[2]))) * scale_ * scale_;
  double texelSpan = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {  // the sides and both diagonals
      const glm::vec2 d = glm::abs(uvs[i] - uvs[j]);
      texelSpan = std::max({texelSpan, static_cast<double>(d.x) * tw, static_cast<double>(d.y) * th});
    }
  }
  const double excess = area2 * texelSpan / (0.5 * kSoftwareTriangleLimit);
  if (excess <= 1.0) return 1;
  return std::min(kMaxTiles, static_cast<int>(std::ceil(std::cbrt(excess))));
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
      // SDL 2.26 reads two triangles in a row of one call that share an edge as a rectangle, and some
      // pairs of these pieces are no rectangle: it paints them empty or in one colour. Each piece goes in
      // a call of its own.
      if (depth == 0) Flush();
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
  if (depth > 0) Flush();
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
