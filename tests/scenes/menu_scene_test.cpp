// The "menu" scene: it brings up the persistent singletons, shows the level, and a second load of the
// menu leaves the first singletons in charge with the new scene's labels.
#include "scenes/menu_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/audio_manager.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/sound_library.h"
#include "scenes/art_cache.h"
#include "support/game_device.h"

namespace scenes {
namespace {

// Loads the menu scene on a simulated device and checks what a player would find there: the three
// managers, the sounds, the level labels and the shared pictures. Each test builds its own Menu,
// drives it through scene loads and clock ticks, then reads the managers back through their
// per-device instance lookup. Loads after the first check that managers and cached textures carry
// over. Pictures go to the directory named by the environment variable, or to a temporary one when
// it is unset or empty.
std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "scenes";
}

struct Menu {
  engine::Device device;

  Menu() { support::SetUpGame(device); }
  // Runs one frame after the load, so a caller sees the scene after its first update; work that
  // needs more time takes further ticks.
  void Load(std::string_view scene) {
    device.LoadScene(scene);
    device.Tick(1.0 / 60);
  }
  // Gives null both for a path that names no object and for an object without a Text.
  engine::Text* Label(std::string_view path) {
    engine::GameObject* object = device.Find(path);
    return object ? object->GetComponent<engine::Text>() : nullptr;
  }
};

TEST(MenuScene, BringsUpTheSingletonsWithEverySoundAndShowsTheLevel) {
  Menu menu;
  menu.Load(kMenuScene);
  menu.device.Tick(1.0 / 60);  // the players are made at start
  core::AudioManager* audio = core::AudioManager::instance.GetFor(menu.device);
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(core::LevelManager::instance.GetFor(menu.device), nullptr);
  ASSERT_NE(core::LeaderBoardManager::instance.GetFor(menu.device), nullptr);
  std::set<std::string> names;
  for (const core::Sound& sound : audio->sounds) {
    ASSERT_TRUE(sound.clip) << sound.name;
    EXPECT_GT(sound.volume, 0.0f) << sound.name;
    EXPECT_TRUE(sound.source) << sound.name << " has its player";
    names.insert(sound.name);
  }
  // Checks one direction only: each library name must be present, while extra sounds in the
  // manager would still pass.
  for (std::string_view name : art::SoundNames()) EXPECT_TRUE(names.count(std::string(name))) << name;

  menu.device.Advance(1.2);  // the progression recomputes the level one second after it came up
  ASSERT_NE(menu.Label(kLevelNumberLabel), nullptr);
  EXPECT_EQ(menu.Label(kLevelNumberLabel)->text, "1");
  EXPECT_EQ(menu.Label(kLevelLabel)->displayedText(), "0/200");
  std::filesystem::create_directories(PictureDir());
  // The result is false on success, and the directory has to exist before the picture is written.
  EXPECT_FALSE(menu.device.GetSubsystem<engine::Renderer>()->Screenshot(PictureDir() / "menu.png"));

  {
    // PlaySound is given no device, so the scope supplies it for the call.
    engine::DeviceScope scope(menu.device);
    audio->PlaySound(core::AudioManager::PLAY_CLICK);
  }
  menu.device.Tick(1.0 / 60);
  const auto started = menu.device.GetSubsystem<engine::Audio>()->TakeStartedSounds();
  // Searches the started sounds instead of comparing the whole list, so others starting in the
  // same frame do no harm.
  EXPECT_NE(std::find(started.begin(), started.end(), "click"), started.end());
}

TEST(MenuScene, ASecondLoadKeepsTheFirstSingletonsWithTheNewLabels) {
  Menu menu;
  menu.Load(kMenuScene);
  auto* settings = core::LevelManager::instance.GetFor(menu.device);
  auto* audio = core::AudioManager::instance.GetFor(menu.device);
  auto* progression = core::LeaderBoardManager::instance.GetFor(menu.device);
  // A mark on the first manager, read back after two more loads.
  settings->gameBet = core::LevelManager::BET_2500;
  menu.Load("soccergameplay");
  // Changed while the match scene is loaded, so the menu must read it afresh: 0 points showed
  // level 1 and 0/200, 450 must show level 3 and 450/750.
  menu.device.prefs().SetInt("xp", 450);
  menu.Load(kMenuScene);
  EXPECT_EQ(core::LevelManager::instance.GetFor(menu.device), settings);
  EXPECT_EQ(core::AudioManager::instance.GetFor(menu.device), audio);
  EXPECT_EQ(core::LeaderBoardManager::instance.GetFor(menu.device), progression);
  EXPECT_EQ(settings->gameBet, core::LevelManager::BET_2500);
  // The pointer checks above would miss a leftover duplicate; the counts would not.
  EXPECT_EQ(menu.device.FindObjectsOfType<core::LevelManager>().size(), 1u);
  EXPECT_EQ(menu.device.FindObjectsOfType<core::AudioManager>().size(), 1u);
  EXPECT_EQ(menu.device.FindObjectsOfType<core::LeaderBoardManager>().size(), 1u);
  // The survivor shows the level on the new menu's labels at once.
  EXPECT_EQ(progression->levelNumber.get(), menu.Label(kLevelNumberLabel));
  EXPECT_EQ(menu.Label(kLevelNumberLabel)->text, "3");
  EXPECT_EQ(menu.Label(kLevelLabel)->displayedText(), "450/750");
}

TEST(MenuScene, TheScreensShareTheirPicturesAndAReloadDrawsNoneAgain) {
  Menu menu;
  menu.Load(kMenuScene);
  // Looks among inactive objects too, since a closed panel still has its picture. A missing object
  // is recorded as a failure and yields null.
  const auto texture = [&](std::string_view path) {
    engine::GameObject* object = menu.device.FindIncludingInactive(path);
    EXPECT_NE(object, nullptr) << path;
    const auto* image = object ? object->GetComponent<engine::Image>() : nullptr;
    return image ? image->sprite.texture : nullptr;
  };
  const auto menuCard = texture("Menu/Quit Panel/Card");
  ASSERT_NE(menuCard, nullptr);
  const std::size_t afterMenu = ArtCache::Of(menu.device).textureCount();
  menu.Load("soccergameplay");
  // The match's cards are the menu's panel picture, not a second drawing of it.
  EXPECT_EQ(texture("Match/Join Failed Panel/Card"), menuCard);
  const std::size_t afterMatch = ArtCache::Of(menu.device).textureCount();
  EXPECT_GT(afterMatch, afterMenu) << "the pitch and the match's own pictures";
  menu.Load(kMenuScene);
  // Equal to the count after the match, not after the first menu: the match's textures stay
  // cached, and returning adds none.
  EXPECT_EQ(ArtCache::Of(menu.device).textureCount(), afterMatch);
  EXPECT_EQ(texture("Menu/Quit Panel/Card"), menuCard);
}

}  // namespace
}  // namespace scenes
