// A striker bought and equipped in the store is the one the modes show: on the local side's discs of an
// online match, on the carrom strikers and on the challenge's strike icons. The store is used through
// taps, the modes are the game's real scenes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/profile_keys.h"
#include "match/soccer_game_manager.h"
#include "platform/audio.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art_cache.h"
#include "scenes/carrom_master_strike_scene.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/master_strike_screen.h"
#include "scenes/menu_scene.h"
#include "scenes/menu_screen.h"
#include "scenes/soccer_gameplay_scene.h"
#include "scenes/store_panel.h"
#include "support/game_device.h"
#include "support/harness.h"

namespace menu::testing {
namespace {

namespace profile = core::profile;
namespace store_paths = scenes::store_panel;

// Must be neither 0 nor 1, which are owned from the start: a tap on those would equip them at once
// and BuyInTheMenu would find no dialog to confirm.
constexpr int kBought = 4;  // 5000 coins
constexpr int kFirst = 0;
constexpr int kSecond = 1;  // the device that joins, which shows its own design as stored

class StoreInTheModes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    support::HarnessOptions options;
    options.setUpDevice = [](engine::Device& device, int) { support::SetUpGame(device); };
    harness_ = std::make_unique<support::Harness>(2, options);
  }
  static void TearDownTestSuite() { harness_.reset(); }
  static support::Harness& h() { return *harness_; }

  // A tap, then a tenth of a second of every device.
  static void Tap(int device, std::string_view path) { support::Tap(h(), device, path, 6); }

  // Loads the menu on `device` and buys and equips design kBought through the store's controls.
  // A returning player with enough coins for the design and a match after it.
  static void PrepareProfile(int device) {
    engine::Prefs& prefs = h().device(device).prefs();
    prefs.DeleteAll();
    profile::SetReturningPlayer(prefs, device == kFirst ? "Ann" : "Bo");
    profile::SetInt(prefs, profile::SHOW_HELP, 0);
    profile::SetInt(prefs, profile::COINS, 10000);
  }

  // The profile is written before the menu loads, so the menu starts with the name, the help flag
  // and the coins in place. The purchase spends 5000 of the 10000 coins. Closing the store at the
  // end uncovers the menu's own buttons for the caller's next tap.
  static void BuyInTheMenu(int device) {
    PrepareProfile(device);
    engine::Prefs& prefs = h().device(device).prefs();
    h().device(device).LoadScene(scenes::kMenuScene);
    h().Advance(0.2);
    Tap(device, scenes::menu_screen::kShop);
    Tap(device, store_paths::RowPath(kBought, "Button"));
    Tap(device, store_paths::kBuyConfirm);
    // Stops here if the purchase failed, which is easier to read than a wrong texture in a mode
    // later on.
    ASSERT_EQ(profile::GetInt(prefs, profile::STRIKER), kBought);
    Tap(device, store_paths::kClose);
  }

  // Shared pointers compare by address, so the checks below hold only if the mode shows the very
  // texture object this device's cache returns. The index has to be looked up on the device under
  // test.
  static std::shared_ptr<engine::Texture> Design(int device, int index) {
    return scenes::ArtCache::Of(h().device(device)).StrikerDesign(index);
  }

 private:
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline std::unique_ptr<support::Harness> harness_;
};

TEST_F(StoreInTheModes, TheOnlineMatchPaintsTheBoughtDesignOnThePlayersOwnDiscs) {
  BuyInTheMenu(kSecond);
  // Both players pick a city: the first waits in a room, the second joins it.
  for (int i : {kFirst, kSecond}) {
    // The second device is already in the menu after its purchase, so only the first needs a
    // profile and a load. It gets no new striker, which keeps the two players' designs apart.
    if (i == kFirst) {
      PrepareProfile(kFirst);
      h().device(kFirst).LoadScene(scenes::kMenuScene);
      h().Advance(0.2);
    }
    Tap(i, scenes::menu_screen::kPlayOnline);
    Tap(i, std::string(scenes::menu_screen::kCities) + "/Delhi");
    // Gives the first device time to open its room before the second picks the same city. Swapping
    // the order would swap the sides, and the check for SECONDPLAYER below depends on it.
    h().Advance(1.0);
  }
  auto controller = [](int i) { return match::SoccerGameManager::Instance.GetFor(h().device(i)); };
  ASSERT_TRUE(h().AdvanceUntil(
      [&] {
        // The pucks are complete when there is one for each position plus the ball. The test for
        // empty positions is needed because no positions and a single puck would also satisfy the
        // sum.
        const match::SoccerGameManager* second = controller(kSecond);
        return second && !second->puckPositions.empty() &&
               second->pucks.size() == second->puckPositions.size() + 1;
      },
      20.0));
  ASSERT_EQ(controller(kSecond)->playerType, core::PlayerType::SECONDPLAYER);
  h().Advance(0.5);

  int own = 0;
  for (const core::Puck& puck : controller(kSecond)->pucks) {
    // Leaves out the ball and the rival's discs, so what remains are the discs of the second
    // device's own player.
    if (puck.isSoccerBall || puck.playerType != core::PlayerType::SECONDPLAYER) continue;
    auto* renderer = puck.body->gameObject().GetComponent<engine::MeshRenderer>();
    // The design sits on the second material of the disc; at() throws if there is none.
    EXPECT_EQ(renderer->materials.at(1)->mainTexture, Design(kSecond, kBought));
    ++own;
  }
  // Without the count the loop would also pass if no disc belonged to this player.
  EXPECT_EQ(own, 5);
}

TEST_F(StoreInTheModes, TheCarromBoardAndTheChallengeShowTheBoughtDesign) {
  BuyInTheMenu(kFirst);
  Tap(kFirst, scenes::menu_screen::kCarrom);
  h().Advance(0.3);
  ASSERT_EQ(h().device(kFirst).activeSceneName(), scenes::kCarromOfflineScene);
  // The opponent's striker is checked too, as offline both strikers take the local player's
  // design.
  for (std::string_view striker :
       {scenes::carrom_objects::kPlayerStriker, std::string_view("Opponent Striker")}) {
    engine::GameObject* object = h().device(kFirst).Find(striker);
    ASSERT_NE(object, nullptr) << striker;
    EXPECT_EQ(object->GetComponent<engine::SpriteRenderer>()->sprite.texture, Design(kFirst, kBought))
        << striker;
  }

  // The challenge is loaded directly instead of through the menu. The design still has to appear,
  // because the purchase is kept in the profile and not in the scene.
  h().device(kFirst).LoadScene(scenes::kCarromMasterStrikeScene);
  h().Advance(0.3);
  EXPECT_EQ(h().device(kFirst)
                .Find(scenes::carrom_objects::kPlayerStriker)
                ->GetComponent<engine::SpriteRenderer>()
                ->sprite.texture,
            Design(kFirst, kBought));
  for (int i = 0; i < 3; ++i) {
    const std::string icon = std::string(scenes::master_strike_screen::kStrikeIcon) + std::to_string(i);
    // Searches inactive objects too, so an icon that is hidden at this moment is still checked.
    engine::GameObject* object = h().device(kFirst).FindIncludingInactive(icon);
    ASSERT_NE(object, nullptr) << icon;
    EXPECT_EQ(object->GetComponent<engine::Image>()->sprite.texture, Design(kFirst, kBought)) << icon;
  }
}

}  // namespace
}  // namespace menu::testing
