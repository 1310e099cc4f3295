// The menu screen as players see it on a 450 x 800 phone: every state drawn to a PNG (under
// BREVANTA_PICTURES when set), every shown text large enough to read and inside its rectangle, and every
// shown control reachable by a tap (not covered by another control, not off the screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "menu_test_device.h"
#include "scenes/store_panel.h"

namespace menu::testing {
namespace {

using engine::RectTransform;

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "menu";
}

// Texts shown now that are too small to read or do not fit their rectangle.
std::vector<std::string> UnreadableTexts(MenuTestDevice& menu) {
  constexpr float kSmallestPixels = 14.0f;  // about 9 points on a phone
  std::vector<std::string> faults;
  const float scale = static_cast<float>(menu.device.screen().width) / 720.0f;
  for (engine::Text* text : menu.Object(paths::kRoot)->GetComponentsInChildren<engine::Text>()) {
    if (text->displayedText().empty()) continue;
    const std::string where = text->gameObject().path() + " \"" + text->displayedText() + "\"";
    const glm::vec2 size = text->rectTransform()->size();
    if (static_cast<float>(text->fontSize) * scale < kSmallestPixels)
      faults.push_back(where + " is too small");
    if (!text->resizeTextForBestFit && text->preferredHeight() > size.y + 0.5f) {
      faults.push_back(where + " needs " + std::to_string(text->preferredHeight()) +
                       " units of height, has " + std::to_string(size.y));
    }
    // A word longer than the rectangle overflows even when wrapped.
    if (!text->resizeTextForBestFit && text->preferredWidth() > size.x + 0.5f &&
        text->displayedText().find(' ') == std::string::npos) {
      faults.push_back(where + " is wider than its rectangle");
    }
  }
  return faults;
}

// Whether two objects belong to the same child of the screen's root (the same dialog, say).
bool SameLayer(engine::Component& a, engine::Component& b, engine::GameObject& root) {
  auto layer = [&root](engine::Transform* t) {
    while (t->parent() && t->parent() != &root.transform()) t = t->parent();
    return t;
  };
  return layer(&a.transform()) == layer(&b.transform());
}

// Shown buttons and fields that a tap cannot reach: those of the topmost open dialog, which shades
// everything below it, or those of the whole screen when no dialog is open.
std::vector<std::string> UnreachableControls(MenuTestDevice& menu) {
  engine::GameObject* scope = menu.Object(paths::kRoot);
  const auto& layers = scope->transform().children();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    engine::GameObject& layer = (*it)->gameObject();
    if (layer.activeSelf() && layer.transform().Find("Card")) {
      scope = &layer;
      break;
    }
  }
  std::vector<std::string> faults;
  for (engine::Selectable* control : scope->GetComponentsInChildren<engine::Selectable>()) {
    if (const engine::ClickPoint click = engine::ClickTarget(control->gameObject()); !click) {
      faults.push_back(click.refusal);
    }
  }
  return faults;
}

// Shown texts that a control other than their own covers in part: a label hidden behind a button.
std::vector<std::string> CoveredTexts(MenuTestDevice& menu) {
  std::vector<std::string> faults;
  engine::GameObject* root = menu.Object(paths::kRoot);
  const auto controls = root->GetComponentsInChildren<engine::Selectable>();
  for (engine::Text* text : root->GetComponentsInChildren<engine::Text>()) {
    if (text->displayedText().empty()) continue;
    const engine::Rect area = text->rectTransform()->screenRect();
    for (engine::Selectable* control : controls) {
      // A control's own label, and controls of another layer (a dialog shades what lies below it).
      if (text->transform().IsChildOf(control->transform()) || !SameLayer(*text, *control, *root)) continue;
      const engine::Rect other = control->gameObject().GetComponent<RectTransform>()->screenRect();
      const float w = std::min(area.xMax(), other.xMax()) - std::max(area.xMin(), other.xMin());
      const float h = std::min(area.yMax(), other.yMax()) - std::max(area.yMin(), other.yMin());
      if (w > 1 && h > 1)
        faults.push_back(text->gameObject().path() + " lies under " + control->gameObject().path());
    }
  }
  return faults;
}

TEST(MenuScreen, EveryPathTheScreenPublishesNamesAnObjectOfTheBuiltScreen) {
  MenuTestDevice menu;
  menu.LoadMenu();
  for (std::string_view path : paths::kPaths) EXPECT_NE(menu.Object(path), nullptr) << path;
}

TEST(MenuScreen, TheFirstFrameShowsTheStoredBalance) {
  MenuTestDevice menu;
  core::profile::SetInt(menu.prefs(), core::profile::COINS, 12500);
  // The frame at whose end the menu is built is drawn before the menu's controller starts.
  menu.device.LoadScene("menu");
  menu.device.Tick(MenuTestDevice::kFrame);
  EXPECT_EQ(menu.TextOf(paths::kCoinsText), "12.50K");
  menu.device.Tick(MenuTestDevice::kFrame);
  EXPECT_EQ(menu.TextOf(paths::kCoinsText), "12.50K");
}

struct State {
  const char* name;
  std::function<void(MenuTestDevice&)> reach;
};

TEST(MenuScreen, EveryStateIsReadableAndEveryShownControlCanBeTapped) {
  const State states[] = {
      {"main", [](MenuTestDevice&) {}},
      {"main_tutorial",
       [](MenuTestDevice& m) {
         core::profile::SetInt(m.prefs(), core::profile::SHOW_HELP, 1);
         m.LoadMenu();
       }},
      {"city_selection", [](MenuTestDevice& m) { m.Tap(paths::kPlayOnline); }},
      {"no_coins",
       [](MenuTestDevice& m) {
         core::profile::SetInt(m.prefs(), core::profile::COINS, 400);
         m.Tap(paths::kPlayOnline);
         m.Tap(std::string(paths::kCities) + "/New York");
       }},
      {"private_match", [](MenuTestDevice& m) { m.Tap(paths::kPlayWithFriends); }},
      {"room_code",
       [](MenuTestDevice& m) {
         m.Tap(paths::kPlayWithFriends);
         m.Tap(paths::kJoinRoom);
         m.Type(paths::kRoomCodeField, "48");
       }},
      {"settings", [](MenuTestDevice& m) { m.Tap(paths::kSettings); }},
      {"leaderboard", [](MenuTestDevice& m) { m.Tap(paths::kLeaderboard); }},
      {"watch_ad", [](MenuTestDevice& m) { m.Tap(paths::kFreeCoins); }},
      {"invite", [](MenuTestDevice& m) { m.Tap(paths::kInvite); }},
      {"reward", [](MenuTestDevice& m) { m.manager().showCoinRewardPanel(200, 20); }},
      {"video_retry", [](MenuTestDevice& m) { m.manager().showRewardedReTryPanel(); }},
      {"no_video", [](MenuTestDevice& m) { m.manager().showRewardedNotAvailable(); }},
      {"level_up",
       [](MenuTestDevice& m) {
         core::profile::SetInt(m.prefs(), core::profile::LEVEL_UP, 1);
         core::profile::SetInt(m.prefs(), core::profile::LEVEL, 7);
         m.manager().CanShowLevelUp();
       }},
      {"update",
       [](MenuTestDevice& m) {
         m.configure = [](MenuManager& mm) { mm.versionLabel = "0.8"; };
         m.LoadMenu();
       }},
      {"quit", [](MenuTestDevice& m) { m.PressBack(); }},
      {"store",
       [](MenuTestDevice& m) {
         core::profile::SetString(m.prefs(), core::profile::STRIKERS, "0:1:3");
         m.Tap(paths::kShop);
       }},
      {"store_not_enough",
       [](MenuTestDevice& m) {
         m.Tap(paths::kShop);
         m.Tap(scenes::store_panel::RowPath(9, "Button"));
       }},
      {"store_buy",
       [](MenuTestDevice& m) {
         m.Tap(paths::kShop);
         m.Tap(scenes::store_panel::RowPath(2, "Button"));
       }},
  };
  std::filesystem::create_directories(PictureDir());
  // One device per screen size for every state, as one phone returns to the menu again and again; each
  // state starts from a fresh load of the menu over the same profile. The window's default size is the
  // canvas's reference size; the phone is smaller, so texts are at their smallest there.
  for (const auto& [width, height] : {std::pair{450, 800}, std::pair{720, 1280}}) {
    MenuTestDevice menu(kModeScenes, width, height);
    for (const State& state : states) {
      SCOPED_TRACE(std::string(state.name) + " at " + std::to_string(width) + "x" + std::to_string(height));
      menu.prefs().DeleteAll();
      menu.configure = nullptr;
      core::profile::SetString(menu.prefs(), core::profile::NAME, "Guest4821");
      core::profile::SetInt(menu.prefs(), core::profile::SHOW_HELP, 0);
      menu.LoadMenu();
      {
        // Some states are reached through the controller's own operations, as other parts call them.
        engine::DeviceScope scope(menu.device);
        state.reach(menu);
      }
      // Let the fade and the first progression refresh settle before the picture.
      menu.device.Advance(1.2);
      EXPECT_EQ(UnreadableTexts(menu), std::vector<std::string>{});
      EXPECT_EQ(UnreachableControls(menu), std::vector<std::string>{});
      EXPECT_EQ(CoveredTexts(menu), std::vector<std::string>{});
      const auto file = PictureDir() / (std::string(state.name) + "_" + std::to_string(width) + ".png");
      ASSERT_EQ(menu.renderer->Screenshot(file), std::nullopt) << file;
    }
  }
}

}  // namespace
}  // namespace menu::testing
