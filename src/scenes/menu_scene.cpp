#include "scenes/menu_scene.h"

#include <string>

#include "core/audio_manager.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "menu/ad_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/sound_library.h"
#include "scenes/art/striker_art.h"
#include "scenes/art_cache.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/menu_screen.h"
#include "scenes/profile_screen.h"
#include "social/aws_lambda.h"
#include "social/firebase_handler.h"

namespace scenes {
namespace {

using engine::GameObject;

// Volumes of the records; a sound not listed plays at kEffectVolume.
constexpr float kEffectVolume = 0.9f;
constexpr float kMusicVolume = 0.45f;
constexpr float kAmbienceVolume = 0.35f;
// Sounds that often start again while still sounding (a flurry of contacts, quick taps) get a second
// player, so they overlap instead of being dropped.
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

engine::Text* TextAt(engine::Device& device, std::string_view path) {
  GameObject* object = device.Find(path);
  return object ? object->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void BuildMenu(engine::Device& device) {
  GameObject& cameraObject = device.CreateGameObject("Main Camera");
  cameraObject.tag = "MainCamera";
  cameraObject.AddComponent<engine::Camera>();

  // The persistent singletons first: every later part of the scene may reach them.
  auto& settings = device.CreateGameObject("LevelManager").AddComponent<core::LevelManager>();
  // The striker pictures in catalogue order, as the store sells them and the carrom modes show them.
  for (int design = 0; design < art::StrikerDesignCount(); ++design)
    settings.strikers.push_back(engine::Sprite::Create(ArtCache::Of(device).StrikerDesign(design)));
  device.CreateGameObject("AudioManager").AddComponent<core::AudioManager>().sounds = SoundRecords(device);
  auto& progression = device.CreateGameObject("LeaderBoardManager").AddComponent<core::LeaderBoardManager>();
  device.CreateGameObject("AWSLambda").AddComponent<social::AWSLambda>();
  device.CreateGameObject("AdManager").AddComponent<menu::AdManager>();
  device.CreateGameObject("FirebaseHandler").AddComponent<social::FirebaseHandler>();

  BuildMenuScreen(device);
  BuildProfileScreen(device);
  progression.levelNumber = TextAt(device, kLevelNumberLabel);
  progression.level = TextAt(device, kLevelLabel);
  BindLeaderboardPanel(device, progression);
}

void RegisterMenu(engine::SceneCatalog& catalog) {
  catalog.RegisterScene(std::string(kMenuScene), BuildMenu);
  RegisterLeaderboardTemplates(catalog);
}

}  // namespace scenes
