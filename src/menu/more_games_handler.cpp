/*
 * Shows and hides one panel of games through the animator's fade trigger and opens a store page by
 * joining the scene's prefix to a package identifier.
 */
#include "menu/more_games_handler.h"

#include "core/audio_manager.h"
#include "core/scene_views.h"
#include "platform/app.h"

namespace menu {

void MoreGamesHandler::Fade() const {
  if (engine::Animator* animator = anim.get()) animator->SetTrigger(FADE_TRIGGER);
}

void MoreGamesHandler::ShowMoreGames() {
  Fade();
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (engine::GameObject* shown = panel.get()) shown->SetActive(true);
}

void MoreGamesHandler::GoBackToMenu() {
  Fade();
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (engine::GameObject* shown = panel.get()) shown->SetActive(false);
}

void MoreGamesHandler::OpenPlayStoreGame(std::string_view androidpackageId) {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  // The two parts are joined as they stand, so storePagePrefix must already end where the
  // identifier begins.
  device().app().OpenURL(storePagePrefix + std::string(androidpackageId));
}

void MoreGamesHandler::OpenAppstoreStoreGame(std::string_view /*appIdentifier*/) {}

}  // namespace menu
