#include "scenes/menu_scene.h"

#include <string>

#include "core/audio_manager.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/sound_library.h"
#include "scenes/art_cache.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;

constexpr Color kBackdrop = Color(0.08f, 0.16f, 0.27f);
constexpr Color kBadge = Color(0.13f, 0.25f, 0.40f);
constexpr Color kGold = Color(1.0f, 0.84f, 0.25f);

// Volumes of the records; a sound not listed plays at kEffectVolume.
constexpr float kEffectVolume = 0.9f;
constexpr float kMusicVolume = 0.45f;
constexpr float kAmbienceVolume = 0.35f;
// Sounds that often start again while still sounding (a flurry of contacts) get a second player.
constexpr std::string_view kOverlapping[] = {"kick", "hit_piller", "click"};

std::vector<core::Sound> SoundRecords(engine::Device& device) {
  ArtCache& art = ArtCache::Of(device);
  std::vector<core::Sound> records;
  for (std::string_view name : art::SoundNames()) {
    core::Sound sound;
    sound.name = std::string(name);
    sound.clip = art.Clip(name);
    if (!sound.clip) continue;
    sound.loop = art::IsSeamlessLoop(name);
    sound.volume = name == core::AudioManager::PLAY_BACKGROUND ? kMusicVolume
                   : name == core::AudioManager::PLAY_CROWD    ? kAmbienceVolume
                                                               : kEffectVolume;
    records.push_back(sound);
    for (std::string_view overlapping : kOverlapping) {
      if (name == overlapping) records.push_back(sound);
    }
  }
  return records;
}

GameObject& UiObject(engine::Device& device, std::string name, GameObject& parent) {
  GameObject& object = device.CreateGameObject(std::move(name), &parent.transform());
  object.AddComponent<engine::RectTransform>();
  return object;
}

}  // namespace

void BuildMenu(engine::Device& device) {
  GameObject& cameraObject = device.CreateGameObject("Main Camera");
  cameraObject.tag = "MainCamera";
  cameraObject.AddComponent<engine::Camera>().backgroundColor = kBackdrop;

  device.CreateGameObject("LevelManager").AddComponent<core::LevelManager>();
  device.CreateGameObject("AudioManager").AddComponent<core::AudioManager>().sounds = SoundRecords(device);

  GameObject& canvasObject = device.CreateGameObject("Canvas");
  canvasObject.AddComponent<engine::Canvas>();
  GameObject& badge = UiObject(device, "Level Badge", canvasObject);
  badge.GetComponent<engine::RectTransform>()->Place({0.5f, 1.0f}, {0, -40}, {320, 150});
  badge.AddComponent<engine::Image>().color = kBadge;

  GameObject& numberObject = UiObject(device, "Level Number", badge);
  numberObject.GetComponent<engine::RectTransform>()->Place({0.5f, 1.0f}, {0, -12}, {300, 76});
  auto& number = numberObject.AddComponent<engine::Text>("1", 60, engine::TextAnchor::kMiddleCenter);
  number.fontStyle = engine::FontStyle::kBold;
  number.color = kGold;

  GameObject& xpObject = UiObject(device, "Level", badge);
  xpObject.GetComponent<engine::RectTransform>()->Place({0.5f, 0.0f}, {0, 14}, {300, 50});
  auto& xp = xpObject.AddComponent<engine::Text>("0<color=#ffff00ff>/</color>200", 34,
                                                 engine::TextAnchor::kMiddleCenter);
  xp.color = Color::White();

  auto& progression = device.CreateGameObject("LeaderBoardManager").AddComponent<core::LeaderBoardManager>();
  progression.levelNumber = number;
  progression.level = xp;
}

void RegisterMenu(engine::SceneCatalog& catalog) {
  catalog.RegisterScene(std::string(kMenuScene), BuildMenu);
}

}  // namespace scenes
