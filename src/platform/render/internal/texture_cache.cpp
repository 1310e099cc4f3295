/*
 * Keeps SDL textures for engine textures, one per mip level, and creates them on first use. Get
 * and IsOpaque both go through Current, which finds the entry by the texture's address and resets
 * it when the identity or version no longer matches. Get then builds the missing levels with
 * BuildLevels and uploads them. Entries of destroyed textures keep their SDL textures until Sweep
 * runs or the cache is destroyed.
 */
#include "platform/render/internal/texture_cache.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace engine::render_internal {
namespace {

// Compares control blocks rather than pointers, which also works once the owner is gone.
bool SameOwner(const std::weak_ptr<const int>& a, const std::weak_ptr<const int>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  // Alpha in the top byte, the layout of SDL_PIXELFORMAT_ARGB8888 that Get uploads.
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// SDL 2.26's software renderer turns two triangles forming a rectangle into a scaled copy, and samples a
// texture with a side of exactly 2 pixels wrongly there (one texel for the whole side, depending on the
// triangles' order). Such uploads are doubled on that side; the picture and its texture coordinates are
// unchanged.
void DoubleNarrowSides(std::vector<std::uint32_t>& pixels, int& w, int& h) {
  if (w == 2) {
    std::vector<std::uint32_t> wide(4 * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < 4; ++x) {
        const auto row = static_cast<std::size_t>(y);
        const auto column = static_cast<std::size_t>(x);
        // Columns 0 and 1 repeat source column 0, columns 2 and 3 repeat column 1.
        wide[row * 4 + column] = pixels[row * 2 + column / 2];
      }
    }
    pixels = std::move(wide);
    w = 4;
  }
  // Runs after the width step and uses the new w, so a 2x2 picture ends up as 4x4. The caller must
  // take its row length from the changed w.
  if (h == 2) {
    std::vector<std::uint32_t> tall(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < w; ++x) {
        const auto width = static_cast<std::size_t>(w);
        const auto row = static_cast<std::size_t>(y);
        const auto column = static_cast<std::size_t>(x);
        tall[row * width + column] = pixels[(row / 2) * width + column];
      }
    }
    pixels = std::move(tall);
    h = 4;
  }
}

}  // namespace

// Returns the full-size picture first, then each level at half the size of the one before, no side
// below 1. A count of 1 or less gives the full size alone.
std::vector<std::vector<std::uint32_t>> BuildLevels(const Texture& texture, int count) {
  std::vector<std::vector<std::uint32_t>> levels;
  int w = texture.width();
  int h = texture.height();
  const auto bytes = texture.rgbaTopDown();
  std::vector<std::uint32_t> base(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::size_t i = 0; i < base.size(); ++i) {
    base[i] = Pack(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]);
  }
  levels.push_back(std::move(base));
  for (int level = 1; level < count; ++level) {
    // This reference must not be used after the push_back below, which may move the vectors.
    const std::vector<std::uint32_t>& src = levels.back();
    const int nw = std::max(1, w / 2);
    const int nh = std::max(1, h / 2);
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh));
    for (int y = 0; y < nh; ++y) {
      for (int x = 0; x < nw; ++x) {
        std::uint32_t sr = 0, sg = 0, sb = 0, sa = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            // Repeats the last column or row when a side is already 1 pixel.
            const int sx = std::min(w - 1, x * 2 + dx);
            const int sy = std::min(h - 1, y * 2 + dy);
            const std::uint32_t p = src[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(sx)];
            const std::uint32_t a = p >> 24;
            // Colours are weighted by alpha, so the hidden colour of transparent pixels does not
            // bleed into edges. One opaque red pixel among three clear ones gives red 255 with
            // alpha (255 + 2) / 4 = 64; a plain average would darken the red to 63.
            sr += ((p >> 16) & 0xff) * a;
            sg += ((p >> 8) & 0xff) * a;
            sb += (p & 0xff) * a;
            sa += a;
          }
        }
        // Four clear pixels have no weight to divide by and become transparent black.
        const std::uint32_t pixel = sa == 0 ? 0u : Pack(sr / sa, sg / sa, sb / sa, (sa + 2) / 4);
        dst[static_cast<std::size_t>(y) * static_cast<std::size_t>(nw) + static_cast<std::size_t>(x)] = pixel;
      }
    }
    levels.push_back(std::move(dst));
    w = nw;
    h = nh;
  }
  return levels;
}

// The renderer is borrowed. The cache must go first, because SDL_DestroyRenderer also frees the
// renderer's textures.
TextureCache::TextureCache(SDL_Renderer* target) : target_(target) {}

TextureCache::~TextureCache() {
  for (auto& [key, entry] : entries_) Release(entry);
}

int TextureCache::LevelCount(const Texture& texture) {
  const auto side = static_cast<unsigned>(std::max(texture.width(), texture.height()));
  // The number of halvings down to 1, plus one: 256 gives 9 levels, 5 gives 3 (5, 2, 1). Get needs
  // at least one level, so a texture must not be empty.
  return static_cast<int>(std::bit_width(side));
}

void TextureCache::Release(Entry& entry) {
  for (SDL_Texture*& t : entry.levels) {
    if (t) SDL_DestroyTexture(t);
    // Cleared so that a slot is never destroyed twice and Get can fill it again.
    t = nullptr;
  }
}

TextureCache::Entry& TextureCache::Current(const Texture& texture) {
  Entry& entry = entries_[&texture];
  // A new texture may be placed at the address of a destroyed one, so the address alone does not
  // prove a match; the version catches changed pixels.
  if (!SameOwner(entry.identity, texture.identity()) || entry.version != texture.version()) {
    Release(entry);
    entry.identity = texture.identity();
    entry.version = texture.version();
    entry.levels.assign(static_cast<std::size_t>(LevelCount(texture)), nullptr);
    // -1 means not examined yet; IsOpaque stores 0 or 1.
    entry.opaque = -1;
  }
  return entry;
}

bool TextureCache::IsOpaque(const Texture& texture) {
  Entry& entry = Current(texture);
  if (entry.opaque < 0) {
    const auto bytes = texture.rgbaTopDown();
    bool opaque = true;
    // Looks at every fourth byte, the alpha, and stops at the first that is not 255.
    for (std::size_t i = 3; i < bytes.size() && opaque; i += 4) opaque = bytes[i] == 255;
    entry.opaque = opaque ? 1 : 0;
  }
  return entry.opaque == 1;
}

SDL_Texture* TextureCache::Get(const Texture& texture, int level) {
  const int count = LevelCount(texture);
  level = std::clamp(level, 0, count - 1);
  Entry& entry = Current(texture);
  auto& slot = entry.levels[static_cast<std::size_t>(level)];
  if (slot) return slot;
  // Each level is made from the one above it, so all levels up to the wanted one are built, and
  // the loop uploads those still missing.
  auto levels = BuildLevels(texture, level + 1);
  int w = texture.width();
  int h = texture.height();
  for (int i = 0; i <= level; ++i) {
    auto& upload = entry.levels[static_cast<std::size_t>(i)];
    if (!upload) {
      int uw = w;
      int uh = h;
      std::vector<std::uint32_t>& pixels = levels[static_cast<std::size_t>(i)];
      DoubleNarrowSides(pixels, uw, uh);
      upload = SDL_CreateTexture(target_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, uw, uh);
      // A failed creation leaves the slot null; Get then returns null and tries again at the next
      // call.
      if (upload) {
        SDL_UpdateTexture(upload, nullptr, pixels.data(), uw * 4);
        SDL_SetTextureBlendMode(upload, SDL_BLENDMODE_BLEND);
        // The filter is read at upload time; a level already uploaded keeps its own.
        SDL_SetTextureScaleMode(upload, texture.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      }
    }
    // Must halve exactly as BuildLevels does, or the size would not fit the pixels.
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  // slot refers into entry.levels, so it now holds what the loop stored.
  return slot;
}

void TextureCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.identity.expired()) {
      Release(it->second);
      // erase returns the next entry, so the iterator is not advanced here.
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::render_internal
