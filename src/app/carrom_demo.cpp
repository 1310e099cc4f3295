#include "app/carrom_demo.h"

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>

#include "app/carrom_match_runner.h"
#include "app/carrom_scripted_player.h"
#include "app/device_fleet.h"
#include "carrom/carrom_board_reader.h"
#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker_animator.h"
#include "core/profile_keys.h"
#include "core/scene_names.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/carrom_offline_scene.h"
#include "scenes/carrom_screen.h"
#include "scenes/menu_screen.h"

namespace app {
namespace {

// Far more shots than a match takes; a match still running then has stalled, which is a failure.
constexpr int kMaxShots = 2000;
// Simulated seconds the first turn may take to become ready before the demo gives up.
constexpr double kPatience = 60.0;

class CarromDemo {
 public:
  // The two sides get neighbouring seeds, so seed 7 gives 7 and 8: they draw different random
  // numbers, yet the same seed sets both up the same way again.
  CarromDemo(DeviceFleet& fleet, int device, std::filesystem::path folder, std::uint64_t seed,
             std::ostream& out)
      : fleet_(fleet),
        index_(device),
        device_(fleet.device(device)),
        folder_(std::move(folder)),
        out_(out),
        sides_{CarromScriptedPlayer(seed), CarromScriptedPlayer(seed + 1)} {}

  int Run() {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return Fail("cannot make the folder " + folder_.string() + ": " + error.message());
    out_ << "frames: " << std::filesystem::absolute(folder_).string() << "\n";

    // A returning player: the menu opens at once, with no welcome screen and no upgrade gift.
    core::profile::SetReturningPlayer(device_.prefs(), "Player");
    device_.LoadScene(core::scene::kMenu);
    Advance(0.5);
    // The player's way in: the carrom control of whichever main panel the menu shows.
    const bool tapped = Tap(scenes::menu_screen::kCarrom) || Tap(scenes::menu_screen::kTutorialCarrom);
    if (!tapped) return Fail("the menu shows no carrom control");
    if (!AdvanceUntil([&] { return Controller() != nullptr; }, 5))
      return Fail("the carrom control did not open the board");
    if (!AdvanceUntil([&] { return carrom::TurnReady(device_); }, kPatience))
      return Fail("the first turn never became ready");
    Capture("00-start");

    const CarromMatchResult result = PlayCarromMatch(fleet_, index_, sides_, kMaxShots,
                                                     [&](const CarromShotReport& shot) { Report(shot); });
    if (!result.finished) return Fail(result.failure);
    carrom::OfflineGameManager* c = Controller();
    if (!c) return Fail("the board is gone");
    out_ << "winner: " << (c->player->score >= c->winscore ? "Player 1" : "Player 2") << "\n";
    // Home, as the players would leave.
    if (Tap(scenes::carrom_screen::kHome)) Advance(0.5);
    return 0;
  }

 private:
  // Runs inside PlayCarromMatch's callback and advances the fleet itself: a foul that also ends
  // the game takes 0.5 + 2.0 seconds before the runner continues.
  void Report(const CarromShotReport& shot) {
    out_ << "shot " << shot.shot << " (" << (shot.playerOne ? "Player 1" : "Player 2") << "): Player 1 "
         << shot.playerScore << " - " << shot.opponentScore << " Player 2";
    if (!shot.foul.empty()) out_ << "  foul: " << OneLine(shot.foul);
    out_ << "\n";
    const std::string number = Number(shot.shot);
    // The banners pop in over a fraction of a second.
    if (!shot.foul.empty() || shot.queenCovered) Advance(0.5);
    if (!shot.foul.empty()) Capture(number + "-foul");
    if (shot.queenCovered) Capture(number + "-queen-covered");
    if (shot.gameOver) {
      Advance(2.0);  // the curtain closes over the board
      Capture(number + "-game-over");
    }
  }

  carrom::OfflineGameManager* Controller() { return carrom::OfflineGameManager::Instance.GetFor(device_); }

  void Advance(double seconds) { fleet_.Advance(seconds); }
  bool AdvanceUntil(const std::function<bool()>& done, double seconds) {
    return fleet_.AdvanceUntil(done, seconds);
  }

  // A tap at the centre of the control at `path`, when it is shown.
  bool Tap(std::string_view path) {
    engine::GameObject* object = device_.Find(path);
    auto* rect = object ? object->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return false;
    const glm::vec2 at = rect->screenRect().center();
    device_.input().InjectPointer({engine::PointerEvent::Kind::kDown, at});
    // A frame runs after the press and another after the release, so the control meets them as two
    // separate steps.
    fleet_.Frame();
    device_.input().InjectPointer({engine::PointerEvent::Kind::kUp, at});
    fleet_.Frame();
    return true;
  }

  void Capture(const std::string& moment) {
    engine::DeviceScope scope(device_);
    const auto file = folder_ / (moment + ".png");
    if (auto failure = engine::TakeScreenshot(device_, file.string()))
      out_ << "screenshot failed: " << *failure << "\n";
  }

  static std::string Number(int shot) {
    // Padding makes shot 7 "007", which keeps the files in order of play. Shot numbers stop at
    // kMaxShots, whose four digits and terminator still fit the buffer.
    char text[8];
    std::snprintf(text, sizeof text, "%03d", shot);
    return text;
  }
  // Line breaks are dropped with nothing put in their place, so "a\nb" becomes "ab".
  static std::string OneLine(std::string text) {
    std::string line;
    for (const char ch : text) {
      if (ch == '\n') continue;
      line += ch;
    }
    return line;
  }

  int Fail(const std::string& why) {
    out_ << "demo failed: " << why << "\n";
    return 1;
  }

  DeviceFleet& fleet_;
  int index_;
  engine::Device& device_;
  std::filesystem::path folder_;
  std::ostream& out_;
  // The runner takes element 0 for Player 1 and element 1 for Player 2. Each keeps its own count
  // of dry turns.
  CarromScriptedPlayer sides_[2];
};

}  // namespace

int RunCarromDemo(DeviceFleet& fleet, int device, const std::filesystem::path& folder, std::uint64_t seed,
                  std::ostream& out) {
  CarromDemo demo(fleet, device, folder, seed, out);
  return demo.Run();
}

}  // namespace app
