#pragma once
// The copies of textures uploaded to one drawing target, with their reduced (mipmap) levels.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/texture.h"

namespace engine::render_internal {

class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* target);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  SDL_Renderer* target() const { return target_; }
  // The upload of `level` (0 = full size), refreshed when the texture's version changed; null when the
  // target refuses it.
  SDL_Texture* Get(const Texture& texture, int level);
  // Whether every pixel of the texture is fully opaque (then it can be drawn without blending).
  bool IsOpaque(const Texture& texture);
  // Number of levels down to a 1-pixel side.
  static int LevelCount(const Texture& texture);
  // Releases uploads of textures that no longer exist.
  void Sweep();

 private:
  struct Entry {
    std::weak_ptr<const int> identity;
    std::uint64_t version = 0;
    std::vector<SDL_Texture*> levels;
    int opaque = -1;  // unknown until asked
  };
  void Release(Entry& entry);
  Entry& Current(const Texture& texture);

  SDL_Renderer* target_;
  std::unordered_map<const Texture*, Entry> entries_;
};

// The pixels of each level as ARGB8888 words, level 0 first; each level halves both sides (at least 1),
// averaging 2 x 2 blocks with alpha weighting so transparent edges do not darken.
std::vector<std::vector<std::uint32_t>> BuildLevels(const Texture& texture, int count);

}  // namespace engine::render_internal
