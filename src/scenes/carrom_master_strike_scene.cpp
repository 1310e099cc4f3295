/*
 * Assembles the one-striker challenge from builders shared with the offline match, and adds three
 * groups of empty marker objects made from fixed coordinate tables. The resting point and the dots
 * come first because the striker takes both as arguments. The manager is created after the striker
 * and slider and then receives references to them. The animator and the manager are linked to each
 * other, so both must exist before that step. The screen comes last, built from the filled
 * manager.
 */
#include "scenes/carrom_master_strike_scene.h"

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "carrom/master_strike_manager.h"
#include "carrom/master_strike_striker_animator.h"
#include "carrom/offline_striker.h"
#include "core/level_manager.h"
#include "scenes/art/striker_art.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/carrom_tuning.h"
#include "scenes/master_strike_screen.h"

namespace scenes {
namespace {

namespace tune = carrom_tuning;
namespace objects = master_strike_objects;
using engine::GameObject;

// Where each coin may lie: the first in the middle, the second on the left, the third on the right, each
// set apart from the others' so no two coins ever overlap, and all clear of the baseline and the pockets.
const std::vector<glm::vec2> kFirstSpots = {
    {0.0f, 0.2f}, {0.0f, 0.75f}, {-0.35f, 0.45f}, {0.35f, 0.45f}, {0.0f, -0.3f}};
// The closest this set comes to the first is (-1.2, 1.1) against (-0.35, 0.45), about 1.07 units.
// Compare that with a puck's diameter before moving a spot.
const std::vector<glm::vec2> kSecondSpots = {
    {-1.2f, 1.1f}, {-1.5f, 0.3f}, {-0.8f, 1.6f}, {-1.1f, -0.4f}, {-1.6f, 1.5f}};
// The second set mirrored in x, so a change to one side belongs in both.
const std::vector<glm::vec2> kThirdSpots = {
    {1.2f, 1.1f}, {1.5f, 0.3f}, {0.8f, 1.6f}, {1.1f, -0.4f}, {1.6f, 1.5f}};

std::vector<engine::Ref<GameObject>> Spots(GameObject& parent, const char* name,
                                           const std::vector<glm::vec2>& at) {
  engine::Device& device = parent.device();
  GameObject& set = device.CreateGameObject(name, &parent.transform());
  std::vector<engine::Ref<GameObject>> spots;
  for (std::size_t k = 0; k < at.size(); ++k) {
    GameObject& spot = device.CreateGameObject("Spot " + std::to_string(k), &set.transform());
    spot.transform().SetPosition({at[k].x, at[k].y, 0});
    spots.emplace_back(&spot);
  }
  return spots;
}

}  // namespace

void BuildCarromMasterStrike(engine::Device& device) {
  BuildCarromTable(device);

  GameObject& baseline =
      device.CreateGameObject(std::string(carrom::OfflineStrikerAnimator::REST_POSITION_BOTTOM));
  // Centred on the baseline, while the offline match offsets its rest points by kRestX.
  baseline.transform().SetPosition({0, -tune::kBoard.baselineY, 0});
  GameObject& dots = BuildCarromDots(device, "Trajectory Dots");
  GameObject& striker = BuildCarromStriker(device, objects::kStriker, dots, baseline);
  striker.AddComponent<carrom::MasterStrikeStrikerAnimator>().isMasterPlayer = true;
  GameObject& slider = BuildCarromSlider(device);

  GameObject& spots = device.CreateGameObject(std::string(objects::kCoinSpots));
  GameObject& controllerObject = device.CreateGameObject(std::string(objects::kController));
  auto& c = controllerObject.AddComponent<carrom::MasterStrikeManager>();
  c.puck = std::string(kWhitePuckTemplate);
  c.firstPucks = Spots(spots, "First", kFirstSpots);
  c.secondPucks = Spots(spots, "Second", kSecondSpots);
  c.thirdPucks = Spots(spots, "Third", kThirdSpots);
  c.playerStriker = striker;
  c.striker = striker.GetComponent<carrom::OfflineStriker>();
  c.strikerMoverDown = slider;
  for (int i = 0; i < art::StrikerDesignCount(); ++i)
    c.strikerSprites.push_back(CarromStrikerSprite(device, i));
  // Needs the animator added above: the pointer is used without a null check.
  striker.GetComponent<carrom::MasterStrikeStrikerAnimator>()->manager = c;
  // The help panel promises what a round pays.
  if (const core::LevelManager* settings = core::LevelManager::instance.GetFor(device)) {
    // With no LevelManager for the device, the manager keeps its own default amounts.
    c.maxCoins = settings->initialMaxCoins;
    c.maxGems = settings->initilaMaxGems;
    c.minCoins = settings->initialMinCoins;
  }

  BuildMasterStrikeScreen(device, c);
}

// Registers the scene alone; the template named by kWhitePuckTemplate is registered in
// RegisterCarromOffline.
void RegisterCarromMasterStrike(engine::SceneCatalog& catalog) {
  catalog.RegisterScene(std::string(kCarromMasterStrikeScene), BuildCarromMasterStrike);
}

}  // namespace scenes
