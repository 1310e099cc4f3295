#include "app/cards_demo.h"

#include <functional>
#include <ostream>
#include <string>
#include <system_error>

#include "app/cards_scripted_player.h"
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
      : device_(device), folder_(std::move(folder)), out_(out), player_(seed) {}

  int Run() {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return Fail("cannot make the folder " + folder_.string() + ": " + error.message());
    out_ << "frames: " << std::filesystem::absolute(folder_).string() << "\n";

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
      if (table.tricks != reported) {
        reported = table.tricks;
        out_ << "trick " << reported << ": you " << table.usercards.size() << " cards, computer "
             << table.comcards.size() << "\n";
      }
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
  void Advance(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) device_.Tick(kFrame);
  }
  bool AdvanceUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds; t += kFrame) {
      if (done()) return true;
      device_.Tick(kFrame);
    }
    return done();
  }
  void Capture(const std::string& moment) {
    engine::DeviceScope scope(device_);
    const auto file = folder_ / (moment + ".png");
    if (auto failure = engine::TakeScreenshot(device_, file.string()))
      out_ << "screenshot failed: " << *failure << "\n";
  }
  int Fail(const std::string& why) {
    out_ << "demo failed: " << why << "\n";
    return 1;
  }

  engine::Device& device_;
  std::filesystem::path folder_;
  std::ostream& out_;
  CardsScriptedPlayer player_;
};

}  // namespace

int RunCardsDemo(engine::Device& device, const std::filesystem::path& folder, std::uint64_t seed,
                 std::ostream& out) {
  CardsDemo demo(device, folder, seed, out);
  return demo.Run();
}

}  // namespace app
