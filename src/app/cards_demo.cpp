/*
 * Plays one card game from start to finish on a single device and captures frames along the way.
 * Run loads the menu, then the card scene, and loops until the table reports the game over. Each
 * pass of that loop moves simulated time on: either the scripted player taps and runs frames
 * itself, or one plain frame is ticked. The outcome comes back as the exit status, 0 for a
 * finished game and 1 for a failure.
 */
#include "app/cards_demo.h"

#include <functional>
#include <ostream>
#include <string>
#include <system_error>

#include "app/cards_scripted_player.h"
#include "app/demo_recorder.h"
#include "cards/game_manager.h"
#include "core/profile_keys.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "scenes/cards_offline_scene.h"
#include "scenes/cards_screen.h"

namespace app {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Far more tricks than a game takes; a game still running then has stalled, which is a failure.
constexpr int kMaxTricks = 1500;
constexpr int kMidGameTrick = 10;

class CardsDemo {
 public:
  CardsDemo(engine::Device& device, std::filesystem::path folder, std::uint64_t seed, std::ostream& out)
      : device_(device), out_(out), recorder_(device, std::move(folder), out), player_(seed) {}

  int Run() {
    if (!recorder_.Prepare()) return 1;

    // The menu brings up the sound player, the adverts and the progression, as every run does.
    device_.LoadScene("menu");
    Advance(0.5);
    device_.LoadScene(scenes::kCardsScene);
    if (!AdvanceUntil([&] { return CardTable(device_) != nullptr; }, 5))
      return Fail("the card game did not open");
    Advance(0.3);
    Capture("00-welcome");

    cards::GameManager& table = *CardTable(device_);
    bool dealShown = false, midShown = false;
    int reported = 0;
    // Handed to the player so its taps can run frames on this device, one tick of kFrame each.
    const std::function<void()> frame = [this] { device_.Tick(kFrame); };
    while (!table.isGameOver) {
      if (table.tricks > kMaxTricks)
        return Fail("the game did not end in " + std::to_string(kMaxTricks) + " tricks");
      if (!dealShown && table.playerTurn && !table.PanelOpen() && !table.usercards.empty()) {
        Advance(0.3);
        Capture("01-deal");
        out_ << "dealt: " << table.TOTAL_CARDS << " cards drawn; you hold " << table.usercards.size()
             << ", the computer " << table.comcards.size() << "\n";
        dealShown = true;
      }
      // `reported` starts at 0, so nothing is printed before the first trick. If the count rises
      // by more than one within a pass, only the latest number gets a line.
      if (table.tricks != reported) {
        reported = table.tricks;
        out_ << "trick " << reported << ": you " << table.usercards.size() << " cards, computer "
             << table.comcards.size() << "\n";
      }
      // The test is >= because trick 10 may arrive on the computer's turn or behind a panel; the
      // frame is then taken at the next chance. A game that ends sooner has no mid-game frame.
      if (!midShown && table.tricks >= kMidGameTrick && table.playerTurn && !table.PanelOpen()) {
        Capture("02-mid-game");
        midShown = true;
      }
      if (!player_.Act(device_, frame)) frame();
    }
    // The win banner comes first; the panel then shows what the game paid.
    AdvanceUntil([&] { return table.gameOverPanel.get() && table.gameOverPanel->activeInHierarchy(); }, 5);
    Advance(0.5);
    Capture("03-end");
    Advance(6.0);  // the interstitial shown over the panel closes by itself
    Capture("04-after-advert");
    out_ << "coins: " << core::profile::GetInt(device_.prefs(), core::profile::COINS) << "\n";
    out_ << "winner: " << (table.playerWon.value_or(false) ? "player" : "computer") << "\n";
    return 0;
  }

 private:
  void Advance(double seconds) { recorder_.Advance(seconds); }
  bool AdvanceUntil(const std::function<bool()>& done, double seconds) {
    return recorder_.AdvanceUntil(done, seconds);
  }
  void Capture(const std::string& moment) { recorder_.Capture(moment); }
  int Fail(const std::string& why) { return recorder_.Fail(why); }

  engine::Device& device_;
  std::ostream& out_;
  DemoRecorder recorder_;
  CardsScriptedPlayer player_;
};

}  // namespace

int RunCardsDemo(engine::Device& device, const std::filesystem::path& folder, std::uint64_t seed,
                 std::ostream& out) {
  CardsDemo demo(device, folder, seed, out);
  return demo.Run();
}

}  // namespace app
