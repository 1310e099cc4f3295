/*
 * Hands out one texture or clip per key for a device, making it on the first request. A request
 * tries the map in memory, then the disk store if one is set, and generates last, offering the
 * result to the store for later runs. The named picture methods only pick a key and a drawing
 * function and pass both to Texture, so that order is kept in one place. A store set after a
 * picture was made has no effect on it, because a hit in memory returns before the store is asked.
 */
#include "scenes/art_cache.h"

#include <cassert>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "scenes/art/ball_art.h"
#include "scenes/art/canvas.h"
#include "scenes/art/pitch_art.h"
#include "scenes/art/sound_library.h"
#include "scenes/art/striker_art.h"

namespace scenes {
namespace {

// A per-device slot, not process-wide state.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
engine::PerDevice<std::shared_ptr<ArtCache>> cacheSlot;

// Sizes at which the pictures are generated: about what they cover on a 720 x 1280 screen, so the
// renderer scales them little either way.
constexpr int kPitchWidth = 704;
constexpr int kStrikerSize = 128;
constexpr int kBallSize = 96;

// The dark soft disc goes down first, so the white one covers its middle and leaves a dim rim that
// sets the dot off from light ground. At size 32, r is 16: the white reaches 8.8 pixels from the
// centre and the dark shape 9.92.
art::Image Dot(int size) {
  art::Image image(size, size);
  art::Canvas canvas(image);
  const float r = static_cast<float>(size) * 0.5f;
  canvas.FillSoft(art::Shape::Circle(canvas.Centre(), r * 0.62f), r * 0.3f, art::Color::Hex(0x000000, 70));
  canvas.FillCircle(canvas.Centre(), r * 0.55f, art::colors::kWhite);
  return image;
}

art::Image Ring(int size) {
  art::Image image(size, size);
  art::Canvas canvas(image);
  const float r = static_cast<float>(size) * 0.5f;
  // A soft yellow glow with a crisp bright band at the disc's edge: readable on every grass stripe.
  canvas.FillSoft(art::Shape::Ring(canvas.Centre(), r * 0.62f, r * 0.94f), r * 0.08f,
                  art::Color::Hex(0xffe14d, 150));
  // Drawn after the glow so it stays crisp. At size 128, r is 64: this band spans 42.24 to 49.92
  // pixels, inside the glow shape's 39.68 to 60.16.
  canvas.FillRing(canvas.Centre(), r * 0.66f, r * 0.78f, art::Color::Hex(0xfff6b0, 255));
  return image;
}

}  // namespace

std::shared_ptr<engine::Texture> ToTexture(const art::Image& image, std::string name) {
  const std::span<const std::uint8_t> bytes(image.data(),
                                            image.pitch() * static_cast<size_t>(image.height()));
  auto texture = engine::Texture::Create(image.width(), image.height(), bytes);
  texture->name = std::move(name);
  return texture;
}

ArtCache& ArtCache::Of(engine::Device& device) {
  // Taken by reference so the new cache is stored in the device's slot; with a copy, each call
  // would build another one.
  std::shared_ptr<ArtCache>& cache = cacheSlot.GetFor(device);
  if (!cache) cache = std::make_shared<ArtCache>();
  return *cache;
}

std::shared_ptr<engine::Texture> ArtCache::Texture(std::string_view key,
                                                   const std::function<art::Image()>& make) {
  if (auto found = textures_.find(key); found != textures_.end()) return found->second;
  std::optional<art::Image> image;
  if (store_) image = store_->Load(key);
  // A file that is absent and one that fails its checks both come back empty, so either way the
  // picture is drawn again and saved over. A failed save is ignored, as it costs only another
  // drawing in a later run.
  if (!image) {
    image = make();
    if (store_) store_->Save(key, *image);
  }
  auto texture = ToTexture(*image, std::string(key));
  textures_.emplace(std::string(key), texture);
  return texture;
}

std::shared_ptr<const engine::AudioClip> ArtCache::Clip(std::string_view soundName) {
  if (auto found = clips_.find(soundName); found != clips_.end()) return found->second;
  std::optional<art::Sound> sound;
  if (store_) sound = store_->LoadSound(soundName);
  if (!sound) {
    sound = art::MakeSound(soundName);
    if (store_ && sound && !sound->empty()) store_->SaveSound(soundName, *sound);
  }
  // Nothing is remembered for an unknown name, so asking again repeats the whole search and gives
  // null again.
  if (!sound || sound->empty()) return nullptr;
  // The samples are moved out here, so this must stay after the save and the emptiness test.
  auto clip = engine::AudioClip::Create(std::string(soundName), art::Sound::kSampleRate, 1,
                                        std::move(sound->samples));
  clips_.emplace(std::string(soundName), clip);
  return clip;
}

std::shared_ptr<engine::Texture> ArtCache::Pitch(float margin) {
  art::PitchLayout layout;
  layout.margin = margin;
  // The texture keeps the proportions of the area it covers, so its circles stay round.
  const float across = 2 * (layout.halfWidth + margin);
  const float along = 2 * (layout.halfLength + margin);
  // Width is fixed and height follows the area: one twice as long as it is wide gives 704 x 1408.
  const int height = static_cast<int>(std::lround(static_cast<float>(kPitchWidth) * along / across));
  return Texture("pitch_" + std::to_string(margin),
                 [layout, height] { return art::PitchTexture(kPitchWidth, height, layout); });
}

std::shared_ptr<engine::Texture> ArtCache::GoalTop() {
  return Texture("goal_top", [] { return art::GoalTopTexture(384, 128); });
}

std::shared_ptr<engine::Texture> ArtCache::Ball() {
  return Texture("ball", [] { return art::BallTexture(kBallSize); });
}

std::shared_ptr<engine::Texture> ArtCache::BallShadow() {
  return Texture("ball_shadow", [] { return art::BallShadowTexture(64); });
}

std::shared_ptr<engine::Texture> ArtCache::StrikerDesign(int index) {
  assert(index >= 0 && index < art::StrikerDesignCount());
  return Texture("striker_" + std::to_string(index),
                 [index] { return art::StrikerDesign(index, kStrikerSize); });
}

std::shared_ptr<engine::Texture> ArtCache::AimDot() {
  return Texture("aim_dot", [] { return Dot(32); });
}

std::shared_ptr<engine::Texture> ArtCache::TurnRing() {
  return Texture("turn_ring", [] { return Ring(128); });
}

}  // namespace scenes
