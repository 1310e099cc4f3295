#include "app/demo.h"

#include <cassert>
#include <optional>
#include <ostream>
#include <string>

#include "app/device_fleet.h"
#include "app/soccer_scripted_player.h"
#include "core/profile_keys.h"
#include "core/scene_names.h"
#include "match/soccer_game_manager.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace app {
namespace {

using match::SoccerGameManager;

class Demo {
 public:
  // The seat list is kept by reference, so the caller's vector must outlive this object.
  Demo(DeviceFleet& fleet, const std::vector<int>& seats, std::filesystem::path folder, int rounds,
       std::ostream& out)
      : fleet_(fleet), match_(fleet), seats_(seats), folder_(std::move(folder)), rounds_(rounds), out_(out) {}

  int Run() {
    std::filesystem::create_directories(folder_);
    for (int i = 0; i < Count(); ++i) {
      engine::DeviceScope scope(D(i));
      // A returning player: the menu opens at once, with no welcome screen and no upgrade gift.
      core::profile::SetReturningPlayer(D(i).prefs(), Name(i));
      D(i).LoadScene(core::scene::kMenu);
    }
    Advance(1.0);
    // Each player opens the city selection and picks Delhi, through the real controls. The first player
    // waits in its room before the second looks for one: two players who look at the same moment each
    // find no room, make one of their own and wait in it.
    for (int i = 0; i < Count(); ++i) {
      if (seats_[static_cast<std::size_t>(i)] == 1 && i == 0) Advance(2.0);
      if (!Click(i, {"Menu/Main Panel/Play Online", "Menu/Tutorial Panel/Play Online"}) ||
          !Click(i, {"Menu/City Selection/Cities/Delhi"})) {
        return Fail("could not launch a random match from the menu");
      }
      Advance(1.0);
    }
    const auto started = [&] {
      // The match length is scene data: set before the first goal can be scored.
      for (int i = 0; i < Count() && rounds_ > 0; ++i) {
        if (SoccerGameManager* c = C(i)) c->noOfRounds = rounds_;
      }
      return Every([](const SoccerGameManager& c) { return c.IsGameStarted; });
    };
    if (!AdvanceUntil(started, 60)) {
      return Fail("the two players did not meet");
    }
    Advance(1.5);
    Capture("kickoff");
    // Each player here says a ready line: the own bubble on the left, the other's on the right.
    for (int i = 0; i < Count(); ++i) {
      if (!Click(i, {"Match/Controls/Chat"}) ||
          !Click(i, {i == 0 ? "Match/Chat Panel/Card/Lines/Line 2" : "Match/Chat Panel/Card/Lines/Line 1"}))
        return Fail("could not send a chat line");
    }
    Advance(0.5);
    Capture("chat");

    int goals = 0;
    bool froze = false;
    for (int turn = 0; turn < SoccerScriptedMatch::kMostTurns && !Over(); ++turn) {
      // The player who waits freezes its goal for the first turn the other player here plays.
      if (!froze && Count() == 2) {
        if (const std::optional<int> holder = match_.WaitForTurn(90); holder && !Over()) {
          froze = Click(1 - *holder, {"Match/Controls/Freeze"});
          Advance(0.3);
          if (froze) Capture("freeze");
        }
      }
      // The opponent's turn may be played in another program: it can take its whole clock and a settle.
      const SoccerScriptedMatch::Turn played = match_.PlayTurn(/*waitSeconds=*/90, /*settleSeconds=*/30);
      if (!played.shooter) {
        for (int i = 0; i < Count() && !Over(); ++i) {
          const SoccerGameManager& c = *C(i);
          D(i).log().warn(
              "demo: no turn came (turn {}, score {}-{}, playerTurn {}, playing {}, striked {}, over {})",
              turn, c.playerScore, c.opponentScore, c.isPlayerTurn, c.isPlayingPlayer, c.isPlayerStriked,
              c.isGameOver);
        }
        break;
      }
      if (played.shot.stalledTurns == 4)
        Capture("stuck-" + std::to_string(D(*played.shooter).time().frameCount));
      const int scored = C(0)->playerScore + C(0)->opponentScore;
      if (scored > goals) {
        goals = scored;
        Capture("goal-" + std::to_string(goals));
      }
      Advance(0.1);
    }
    if (!AdvanceUntil([&] { return Over(); }, 10)) return Fail("the match did not end");
    Advance(3.0);  // the curtain and the end panel
    Capture("gameover");

    out_ << "frames: " << std::filesystem::absolute(folder_).string() << "\n";
    out_ << "final score: " << C(0)->playerScore << "-" << C(0)->opponentScore << "\n";
    for (int i = 0; i < Count(); ++i) {
      const engine::Prefs& prefs = D(i).prefs();
      out_ << "device " << seats_[static_cast<std::size_t>(i)] << " (" << Name(i) << "): coins "
           << core::profile::GetInt(prefs, core::profile::COINS) << ", gems "
           << core::profile::GetInt(prefs, core::profile::GEMS) << ", XP "
           << core::profile::GetInt(prefs, core::profile::XP) << "\n";
    }
    return 0;
  }

 private:
  int Count() const { return fleet_.size(); }
  engine::Device& D(int i) { return fleet_.device(i); }
  SoccerGameManager* C(int i) { return SoccerGameManager::Instance.GetFor(D(i)); }
  const char* Name(int i) const { return seats_[static_cast<std::size_t>(i)] == 0 ? "Ada" : "Bo"; }
  // True when every device here is in a match scene and `test` holds for its controller.
  template <class Test>
  bool Every(Test test) {
    for (int i = 0; i < Count(); ++i) {
      // A device without a controller fails the test before it is called, so the test may use its
      // argument freely.
      if (!C(i) || !test(*C(i))) return false;
    }
    return true;
  }
  bool Over() const { return match_.Over(); }

  void Advance(double seconds) { fleet_.Advance(seconds); }
  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
    return fleet_.AdvanceUntil(done, maxSeconds);
  }

  // Clicks the first of the paths that exists and has a click point, and returns false if none
  // does. A click runs three frames of the whole fleet before returning.
  bool Click(int i, std::initializer_list<const char*> paths) {
    engine::DeviceScope scope(D(i));
    for (const char* path : paths) {
      engine::GameObject* object = D(i).Find(path);
      const engine::ClickPoint click = object ? engine::ClickTarget(*object) : engine::ClickPoint{};
      if (!click) continue;
      // The click point and the pointer count y from opposite edges: on a screen 1080 high, 100
      // becomes 980.
      const glm::vec2 point(click.x, static_cast<float>(D(i).screen().height) - click.y);
      D(i).input().InjectPointer({engine::PointerEvent::Kind::kDown, point});
      D(i).input().InjectPointer({engine::PointerEvent::Kind::kUp, point});
      Advance(3 * fleet_.frameSeconds());
      return true;
    }
    return false;
  }

  void Capture(const std::string& moment) {
    for (int i = 0; i < Count(); ++i) {
      engine::DeviceScope scope(D(i));
      // Using the seat keeps two programs that share a folder from writing the same name:
      // "goal-1-device0.png" and "goal-1-device1.png".
      const auto file =
          folder_ / (moment + "-device" + std::to_string(seats_[static_cast<std::size_t>(i)]) + ".png");
      if (auto failure = engine::TakeScreenshot(D(i), file.string()))
        out_ << "screenshot failed: " << *failure << "\n";
    }
  }

  int Fail(const std::string& why) {
    out_ << "demo failed: " << why << "\n";
    return 1;
  }

  DeviceFleet& fleet_;
  SoccerScriptedMatch match_;
  const std::vector<int>& seats_;
  std::filesystem::path folder_;
  int rounds_ = 0;
  std::ostream& out_;
};

}  // namespace

int RunDemo(DeviceFleet& fleet, const std::vector<int>& seats, const std::filesystem::path& folder,
            int rounds, std::ostream& out) {
  // Seats are looked up by device index throughout, so both lists must have the same length.
  assert(static_cast<std::size_t>(fleet.size()) == seats.size());
  if (fleet.size() == 0 || fleet.size() > 2) {
    out << "demo failed: it plays one or two players\n";
    return 1;
  }
  return Demo(fleet, seats, folder, rounds, out).Run();
}

}  // namespace app
