#include "app/demo.h"

#include <array>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "match/shot_planner.h"
#include "match/soccer_game_manager.h"
#include "platform/engine.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/pitch_tuning.h"

namespace app {
namespace {

constexpr double kFrame = 1.0 / 60.0;
using core::PlayerType;
using match::SoccerGameManager;

class Demo {
 public:
  Demo(const std::vector<engine::Device*>& devices, const std::vector<int>& seats,
       const std::function<void(double)>& frame, std::filesystem::path folder, int rounds, std::ostream& out)
      : devices_(devices),
        seats_(seats),
        frame_(frame),
        folder_(std::move(folder)),
        rounds_(rounds),
        out_(out) {}

  int Run() {
    std::filesystem::create_directories(folder_);
    for (int i = 0; i < Count(); ++i) {
      engine::DeviceScope scope(D(i));
      core::profile::SetString(D(i).prefs(), core::profile::NAME, Name(i));
      D(i).LoadScene("menu");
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

    int goals = 0;
    for (int turn = 0; turn < 120 && !Over(); ++turn) {
      std::optional<int> shooter;
      // The opponent's turn may be played in another program: it can take its whole clock and a settle.
      AdvanceUntil(
          [&] {
            shooter = TurnHolder();
            return shooter.has_value() || Over();
          },
          90);
      if (!shooter) {
        for (int i = 0; i < Count() && !Over(); ++i) {
          const SoccerGameManager& c = *C(i);
          D(i).log().warn(
              "demo: no turn came (turn {}, score {}-{}, playerTurn {}, playing {}, striked {}, over {})",
              turn, c.playerScore, c.opponentScore, c.isPlayerTurn, c.isPlayingPlayer, c.isPlayerStriked,
              c.isGameOver);
        }
        break;
      }
      D(*shooter).log().info("demo: turn {}: shooting at {}-{}", turn, C(*shooter)->playerScore,
                             C(*shooter)->opponentScore);
      Shoot(*shooter);
      AdvanceUntil([&] { return Over() || (!TurnHolder() && Settled()); }, 30);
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
  int Count() const { return static_cast<int>(devices_.size()); }
  engine::Device& D(int i) { return *devices_[static_cast<std::size_t>(i)]; }
  SoccerGameManager* C(int i) { return SoccerGameManager::Instance.GetFor(D(i)); }
  const char* Name(int i) const { return seats_[static_cast<std::size_t>(i)] == 0 ? "Ada" : "Bo"; }
  // True when every device here is in a match scene and `test` holds for its controller.
  template <class Test>
  bool Every(Test test) {
    for (int i = 0; i < Count(); ++i) {
      if (!C(i) || !test(*C(i))) return false;
    }
    return true;
  }
  bool Over() {
    return Every([](const SoccerGameManager& c) { return c.isGameOver; });
  }

  void Advance(double seconds) {
    for (double left = seconds; left > 1e-9; left -= kFrame) frame_(std::min(left, kFrame));
  }
  template <class Done>
  bool AdvanceUntil(Done done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += kFrame) {
      if (done()) return true;
      frame_(kFrame);
    }
    return done();
  }

  bool Click(int i, std::initializer_list<const char*> paths) {
    engine::DeviceScope scope(D(i));
    for (const char* path : paths) {
      engine::GameObject* object = D(i).Find(path);
      const engine::ClickPoint click = object ? engine::ClickTarget(*object) : engine::ClickPoint{};
      if (!click) continue;
      const glm::vec2 point(click.x, static_cast<float>(D(i).screen().height) - click.y);
      D(i).input().InjectPointer({engine::PointerEvent::Kind::kDown, point});
      D(i).input().InjectPointer({engine::PointerEvent::Kind::kUp, point});
      Advance(3 * kFrame);
      return true;
    }
    return false;
  }

  std::optional<int> TurnHolder() {
    for (int i = 0; i < Count(); ++i) {
      const SoccerGameManager* c = C(i);
      if (c && c->MayShootNow()) return i;
    }
    return std::nullopt;
  }
  bool Settled() {
    return Every([](const SoccerGameManager& c) { return !c.isPlayingPlayer; });
  }

  glm::vec2 ScreenPoint(int i, const glm::vec3& world) {
    engine::Camera* camera = engine::Camera::main(D(i));
    return camera ? glm::vec2(camera->WorldToScreenPoint(world)) : glm::vec2(0.0f);
  }

  // Presses the planned disc, pulls back over a few frames, holds, and releases: the way a player shoots.
  void Shoot(int i) {
    engine::DeviceScope scope(D(i));
    const PlayerType side = C(i)->playerType;
    // Each side attacks the other's goal: the first player's goal is at -z.
    glm::vec3 target(0.0f, 0.0f, side == PlayerType::FIRSTPLAYER ? 8.0f : -8.0f);
    // A ball wedged among discs against the boards can defeat the planner's one idea turn after turn, and
    // the match would never end. After two of its own turns that left the ball where it was, the player
    // tries something else, as a stuck person would: in turn a hard direct hit and a knock elsewhere.
    const glm::vec3 ball = C(i)->pucks.back().body->transform().position();
    Stuck& stuck = stuck_[static_cast<std::size_t>(i)];
    stuck.turns = glm::distance(ball, stuck.ball) < 0.5f ? stuck.turns + 1 : 0;
    stuck.ball = ball;
    std::optional<match::PlannedShot> shot;
    if (stuck.turns >= 2) {
      if (stuck.turns % 2 == 1) {
        shot = match::PlanDirectShot(C(i)->pucks, side);
      } else {
        target = glm::vec3(D(i).random().Range(-4.0f, 4.0f), 0.0f, D(i).random().Range(-6.0f, 6.0f));
      }
      D(i).log().info("demo: the ball at ({:.2f}, {:.2f}, {:.2f}) has not moved for {} turns; {}", ball.x,
                      ball.y, ball.z, stuck.turns,
                      shot ? "driving the nearest disc at it" : "knocking it about");
      if (stuck.turns == 4) Capture("stuck-" + std::to_string(D(i).time().frameCount));
    }
    if (!shot) shot = match::PlanShot(C(i)->pucks, side, target);
    if (!shot) {
      D(i).log().warn("demo: no shot found; the turn runs out");
      return;
    }
    using Kind = engine::PointerEvent::Kind;
    D(i).input().InjectPointer({Kind::kDown, ScreenPoint(i, shot->disc)});
    Advance(kFrame);
    for (int k = 1; k <= 5; ++k) {
      const float t = static_cast<float>(k) / 5.0f;
      D(i).input().InjectPointer({Kind::kMove, ScreenPoint(i, shot->disc * (1 - t) + shot->finger * t)});
      Advance(kFrame);
    }
    Advance(3 * kFrame);
    D(i).input().InjectPointer({Kind::kUp, ScreenPoint(i, shot->finger)});
    Advance(kFrame);
    if (!C(i)->isPlayerStriked) {
      D(i).log().warn("demo: the shot from ({:.2f}, {:.2f}) did not take; the turn runs out", shot->disc.x,
                      shot->disc.z);
    }
  }

  void Capture(const std::string& moment) {
    for (int i = 0; i < Count(); ++i) {
      engine::DeviceScope scope(D(i));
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

  // Where the ball lay at a player's last shot, and for how many of its turns it has lain there.
  struct Stuck {
    glm::vec3 ball{1e9f};
    int turns = 0;
  };
  std::array<Stuck, 2> stuck_{};
  const std::vector<engine::Device*>& devices_;
  const std::vector<int>& seats_;
  const std::function<void(double)>& frame_;
  std::filesystem::path folder_;
  int rounds_ = 0;
  std::ostream& out_;
};

}  // namespace

int RunDemo(const std::vector<engine::Device*>& devices, const std::vector<int>& seats,
            const std::function<void(double)>& frame, const std::filesystem::path& folder, int rounds,
            std::ostream& out) {
  assert(devices.size() == seats.size());
  if (devices.empty() || devices.size() > 2) {
    out << "demo failed: it plays one or two players\n";
    return 1;
  }
  return Demo(devices, seats, frame, folder, rounds, out).Run();
}

}  // namespace app
