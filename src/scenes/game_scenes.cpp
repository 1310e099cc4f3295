/*
 * Fills the device's catalog by calling each scene's own register function once, so a scene added
 * to the game needs its call here before it can be found there.
 */
#include "scenes/game_scenes.h"

#include "scenes/cards_offline_scene.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/soccer_gameplay_scene.h"
#include "scenes/soccer_help_scene.h"

namespace scenes {

void RegisterGameScenes(engine::Device& device) {
  RegisterMenu(device.catalog());
  RegisterSoccerGameplay(device.catalog());
  RegisterCarromOffline(device.catalog());
  RegisterCarromMasterStrike(device.catalog());
  RegisterSoccerHelp(device.catalog());
  RegisterCardsOffline(device.catalog());
}

}  // namespace scenes
