#pragma once
// A phone-sized device running the real "offline" card game on the manual clock, after the menu (which
// brings up the sound player, the match settings and the progression, as every run does). The player
// acts through taps only: on a card's visible band, on DEAL and on the hints' buttons.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/cards_scripted_player.h"
#include "app/device_fleet.h"
#include "cards/game_manager.h"
#include "core/profile_keys.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/cards_offline_scene.h"
#include "scenes/cards_screen.h"
#include "support/game_device.h"

namespace cards::testing {

inline constexpr double kFrame = 1.0 / 60.0;
namespace paths = scenes::cards_screen;

class CardsDevice {
 public:
  explicit CardsDevice(std::uint64_t seed = 1, int width = 450, int height = 800)
      : device(fleet.Add(Options(seed, width, height))) {
    support::SetUpGame(device);
    device.LoadScene("menu");
    device.Tick(kFrame);
    device.Tick(kFrame);
  }

  static engine::DeviceOptions Options(std::uint64_t seed, int width, int height) {
    engine::DeviceOptions options;
    options.name = "cards";
    options.seed = seed;
    options.screen.width = width;
    options.screen.height = height;
    options.logger = engine::Logger::Create("cards", engine::LogLevel::warn);
    return options;
  }

  // The table afresh; `firstLaunch` false marks the hints of a first launch as seen.
  void LoadTable(bool firstLaunch = false) {
    if (!firstLaunch) core::profile::SetInt(device.prefs(), core::profile::FIRST_LAUNCH, 0);
    device.LoadScene(scenes::kCardsScene);
    device.Tick(kFrame);
    device.Tick(kFrame);
  }

  GameManager& c() {
    GameManager* table = app::CardTable(device);
    EXPECT_NE(table, nullptr) << "the card game's scene is loaded";
    return *table;
  }

  std::function<void()> Frame() {
    return [this] { device.Tick(kFrame); };
  }
  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += kFrame) {
      if (done()) return true;
      device.Tick(kFrame);
    }
    return done();
  }
  void Advance(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) device.Tick(kFrame);
  }
  // Until the player may choose a card with nothing covering the table (or the game is over).
  bool WaitForTurn(double maxSeconds = 20) {
    return AdvanceUntil(
        [&] { return c().isGameOver || (c().playerTurn && !c().hittingUser && !c().PanelOpen()); },
        maxSeconds);
  }

  bool Tap(std::string_view path) { return app::TapControl(device, path, Frame()); }
  bool TapCard(int card) { return app::TapCard(device, card, Frame()); }
  bool Shown(std::string_view path) {
    const engine::GameObject* object = device.FindIncludingInactive(path);
    return object && object->activeInHierarchy();
  }
  std::string TextOf(std::string_view path) {
    engine::GameObject* object = device.FindIncludingInactive(path);
    return object ? engine::ShownText(*object).value_or("") : std::string();
  }
  int32_t Coins() { return core::profile::GetInt(device.prefs(), core::profile::COINS); }

  app::DeviceFleet fleet;
  engine::Device& device;
};

}  // namespace cards::testing
