#include "scenes/game_scenes.h"

#include <memory>

#include "platform/multiplayer.h"
#include "platform/physics2d.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/cards_offline_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/soccer_gameplay_scene.h"
#include "scenes/soccer_help_scene.h"
#include "social/profile_cloud_sync.h"
#include "social/zq_leaderboards_source.h"

namespace scenes {

void RegisterGameScenes(engine::Device& device) {
  RegisterMenu(device.catalog());
  RegisterSoccerGameplay(device.catalog());
  RegisterCarromOffline(device.catalog());
  RegisterCarromMasterStrike(device.catalog());
  RegisterSoccerHelp(device.catalog());
  RegisterCardsOffline(device.catalog());
}

void InstallGameKinds(engine::Device& device, bool /*headless*/) {
  // The room client first: its events are delivered at the start of a frame, before anything steps.
  engine::net::NetworkClient::Ensure(device);
  if (!device.GetSubsystem<engine::Physics3D>()) device.AddSubsystem(std::make_unique<engine::Physics3D>());
  engine::Physics2D::Ensure(device);
  if (!device.GetSubsystem<engine::Renderer>()) {
    device.AddSubsystem(std::make_unique<engine::Renderer>(device));
  }
  // The leaderboard screen's listings, login and pictures.
  if (!device.GetSubsystem<core::LeaderboardSource>()) {
    device.AddSubsystem(std::make_unique<social::ZQLeaderboardsSource>(device));
  }
  if (!device.GetSubsystem<engine::EventSystem>()) {
    device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
  }
  // Where the progression's cloud hooks upload to; they do nothing until a login has downloaded the copy.
  social::ProfileCloudSync::Ensure(device);
}

}  // namespace scenes
