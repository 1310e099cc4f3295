#pragma once
// The generated art of one device, made once and shared by every object that shows it.
//
// Generating a striker design or the pitch takes milliseconds, and a scene holds dozens of objects that
// show the same picture; every scene load would otherwise pay for it again. The cache lives in the device
// (not the process), so two devices in one test never share mutable state. Entries are never edited once
// made: code that needs a changed picture (the turned striker designs) makes its own copy.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "scenes/art/image.h"
#include "scenes/art_store.h"

namespace scenes {

class ArtCache {
 public:
  // The cache of `device`, made on first use.
  static ArtCache& Of(engine::Device& device);

  // Pictures not yet made in this run are read from `store` (and written to it once drawn); the programs
  // keep their art in the user's cache folder, tests draw everything afresh.
  void KeepOnDisk(std::shared_ptr<const ArtStore> store) { store_ = std::move(store); }

  // The texture stored under `key`, made from `make()` the first time. The key names the picture
  // completely (its size and parameters included): it is also its name on disk.
  std::shared_ptr<engine::Texture> Texture(std::string_view key, const std::function<art::Image()>& make);
  // The generated clip of a sound name; null for a name the game has no sound for.
  std::shared_ptr<const engine::AudioClip> Clip(std::string_view soundName);

  // The pictures the scenes use.
  // The grass with its lines, reaching `margin` units beyond the touchlines and goal lines.
  std::shared_ptr<engine::Texture> Pitch(float margin);
  std::shared_ptr<engine::Texture> GoalTop();
  std::shared_ptr<engine::Texture> Ball();
  std::shared_ptr<engine::Texture> BallShadow();
  // `index` must be below art::StrikerDesignCount().
  std::shared_ptr<engine::Texture> StrikerDesign(int index);
  // A soft white dot of the aiming line.
  std::shared_ptr<engine::Texture> AimDot();
  // The glowing ring laid under a disc whose side is to play.
  std::shared_ptr<engine::Texture> TurnRing();

  std::size_t textureCount() const { return textures_.size(); }
  std::size_t clipCount() const { return clips_.size(); }

 private:
  std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> textures_;
  std::map<std::string, std::shared_ptr<const engine::AudioClip>, std::less<>> clips_;
  std::shared_ptr<const ArtStore> store_;
};

// The texture of a generated image (the same row order, so no pixel is moved).
std::shared_ptr<engine::Texture> ToTexture(const art::Image& image, std::string name);

}  // namespace scenes
