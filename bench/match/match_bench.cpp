// The online match end to end: two devices set up as the game sets itself up, the in-process room service
// (the in-memory hub, no latency) and one manual clock on the game's device fleet, both played by the
// game's soccer scripted players, who shoot through pointer events on their discs as a person would.
//
//   BM_WholeOnlineMatch    CPU time of a whole match, from the match scene's load to game over on both
//                          devices (both devices and the service, every frame).
//                          art_kept:1 reads the generated art from a store, as a program does once its cache
//                          is warm; art_kept:0 draws it for every match.
//   BM_ShotFrame           one frame of the shooting device while a shot's bodies move: logic and physics
//                          only (headless), then the same with the offscreen drawing of a 450 x 800 screen.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/device_fleet.h"
#include "app/game_setup.h"
#include "app/soccer_scripted_player.h"
#include "core/level_manager.h"
#include "core/player_type.h"
#include "core/profile_keys.h"
#include "match/soccer_game_manager.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "scenes/art_store.h"
#include "scenes/soccer_gameplay_scene.h"

namespace {

using match::SoccerGameManager;

constexpr double kFrame = 1.0 / 60.0;
// A body counts as moving above this speed (pitch units per second); below it the shot has as good as
// settled, even if the match waits a little longer before it says so.
constexpr float kMovingSpeed = 0.05f;
// The seed of the devices, the service and the hub: with fixed seeds on one manual clock every match is the
// same match, shot for shot.
constexpr std::uint64_t kSeed = 1;

// Two devices and the room service on the game's device fleet, played by the game's scripted players, the
// way the demo runs them: each frame the hub delivers what is due, then every device ticks. Only warnings
// reach the console, so the figures hold the game's work, not a terminal's.
class Rig {
 public:
  explicit Rig(std::uint64_t seed, engine::Screen screen = {},
               std::shared_ptr<const scenes::ArtStore> artStore = nullptr)
      : fleet_(FleetOptions(seed)) {
    for (int i = 0; i < 2; ++i) {
      engine::DeviceOptions options;
      options.name = "device" + std::to_string(i);
      options.seed = seed + static_cast<std::uint64_t>(i);
      options.screen = screen;
      // The room client logs through the device's sink at its own level, so the sink filters too.
      auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
      sink->set_level(engine::LogLevel::warn);
      options.logger = engine::Logger::CreateWithSink(options.name, sink, engine::LogLevel::warn);
      app::SetUpGame(fleet_.Add(std::move(options)), {.headless = true, .artStore = artStore});
    }
    match_ = std::make_unique<app::SoccerScriptedMatch>(fleet_);
  }

  engine::Device& D(int i) { return fleet_.device(i); }
  SoccerGameManager* C(int i) { return SoccerGameManager::Instance.GetFor(D(i)); }
  engine::net::NetworkClient& Client(int i) { return *engine::net::NetworkClient::Find(D(i)); }
  app::SoccerScriptedMatch& match() { return *match_; }
  // Simulated seconds since the rig was made.
  double now() const { return fleet_.now(); }

  // The two halves of a frame, for callers that time one device's tick alone.
  void StepHub() { fleet_.StepService(kFrame); }
  void Tick(int i) { fleet_.Tick(i, kFrame); }

  void Advance(double seconds) { fleet_.Advance(seconds); }
  bool AdvanceUntil(const std::function<bool()>& done, double maxSeconds) {
    return fleet_.AdvanceUntil(done, maxSeconds);
  }

  // Each device's player gets a profile and opens the menu, which brings up the match settings that
  // outlive scene loads; the settings then ask for a random online match at the lowest stake.
  void OpenMenus() {
    const char* names[] = {"Ada", "Bo"};
    for (int i = 0; i < 2; ++i) {
      engine::DeviceScope scope(D(i));
      core::profile::SetString(D(i).prefs(), core::profile::NAME, names[i]);
      core::profile::SetInt(D(i).prefs(), core::profile::EXISTING_PLAYER, 0);
      core::profile::SetInt(D(i).prefs(), core::profile::COINS, 5000);
      D(i).LoadScene("menu");
    }
    Advance(0.5);
    for (int i = 0; i < 2; ++i) {
      core::LevelManager* settings = core::LevelManager::instance.GetFor(D(i));
      if (!settings) continue;
      settings->gameMode = core::LevelManager::GameMode::MULTIPLAYER;
      settings->gameBet = core::LevelManager::BET_250;
      settings->city = core::LevelManager::City::DELHI;
    }
  }

  // The first device opens the match scene and waits in a room; the second then opens it and joins.
  // An error text when they do not meet.
  std::optional<std::string> StartMatch() {
    D(0).LoadScene(scenes::kSoccerGameplayScene);
    if (!AdvanceUntil([&] { return Client(0).inRoom(); }, 15)) return "the first device found no room";
    D(1).LoadScene(scenes::kSoccerGameplayScene);
    const bool met = AdvanceUntil(
        [&] {
          return C(0) && C(1) && C(0)->IsGameStarted && C(1)->IsGameStarted &&
                 C(0)->pucks.size() == C(1)->pucks.size() && !C(0)->pucks.empty();
        },
        30);
    if (!met) return "the two players did not meet";
    return std::nullopt;
  }

  bool Over(int i) { return C(i) && C(i)->isGameOver; }
  bool AnyOver() { return match_->AnyOver(); }

  // Waits for the next turn and has its scripted player play it; the device that shot, or none when the
  // match ended first. An error text when no turn came or the player released no shot.
  std::optional<std::string> ShootNextTurn(std::optional<int>& shooter) {
    shooter = match_->WaitForTurn(40);
    if (!shooter) return AnyOver() ? std::nullopt : std::optional<std::string>("no turn was handed over");
    if (!match_->player(*shooter).PlayTurn().released) return "the scripted player released no shot";
    return std::nullopt;
  }

  // How many of the device's discs and ball are moving.
  int Moving(int i) {
    const SoccerGameManager* c = C(i);
    if (!c) return 0;
    int moving = 0;
    for (const core::Puck& puck : c->pucks) {
      if (const engine::Rigidbody* body = puck.body.get())
        moving += glm::length(body->velocity()) > kMovingSpeed;
    }
    return moving;
  }

 private:
  static app::FleetOptions FleetOptions(std::uint64_t seed) {
    app::FleetOptions options;
    options.service.deterministic_seed = seed;
    options.hub.seed = seed;
    return options;
  }

  app::DeviceFleet fleet_;
  std::unique_ptr<app::SoccerScriptedMatch> match_;
};

struct MatchResult {
  std::optional<std::string> failure;
  int turns = 0;
  int goals = 0;
};

// Plays turns until the match is over on both devices.
MatchResult PlayToTheEnd(Rig& rig) {
  MatchResult result;
  for (; result.turns < app::SoccerScriptedMatch::kMostTurns && !rig.AnyOver(); ++result.turns) {
    std::optional<int> shooter;
    if ((result.failure = rig.ShootNextTurn(shooter))) return result;
    if (!shooter) break;
    if (!rig.match().WaitForSettle(30)) {
      result.failure = "a shot never settled";
      return result;
    }
  }
  if (!rig.AdvanceUntil([&] { return rig.Over(0) && rig.Over(1); }, 10)) {
    result.failure = "the match did not end on both devices after " + std::to_string(result.turns) + " turns";
    return result;
  }
  // Over by the score, and the same score on both screens: not a match cut short by a departure or a
  // clock running out.
  const SoccerGameManager& first = *rig.C(0);
  const SoccerGameManager& second = *rig.C(1);
  if (std::max(first.playerScore, first.opponentScore) != first.WinningScore() ||
      first.playerScore != second.opponentScore || first.opponentScore != second.playerScore) {
    result.failure = "the match ended at " + std::to_string(first.playerScore) + "-" +
                     std::to_string(first.opponentScore) + " / " + std::to_string(second.playerScore) + "-" +
                     std::to_string(second.opponentScore);
    return result;
  }
  result.goals = first.playerScore + first.opponentScore;
  return result;
}

// A whole match: the first device's scene load, the meeting in a room, the kick-off draw, every turn with
// its aim streamed to the other device, the end-of-shot synchronisation, goals and the formation's reset,
// up to game over and the money step on both devices. Making the devices and opening the menus is not
// timed. Every iteration plays the same match (fixed seeds), so figures compare across builds; a change that
// makes the match itself longer or shorter shows in sim_s and frames.
void BM_WholeOnlineMatch(benchmark::State& state) {
  // With art_kept, the devices read their art from a store a first (untimed) match filled, as a player's
  // program does from its second start on.
  std::shared_ptr<const scenes::ArtStore> store;
  std::filesystem::path storeFolder;
  if (state.range(0) != 0) {
    storeFolder = std::filesystem::temp_directory_path() / ("bench_art_" + std::to_string(::getpid()));
    store = std::make_shared<const scenes::ArtStore>(storeFolder);
    Rig warm(kSeed, {}, store);
    warm.OpenMenus();
    if (auto failure = warm.StartMatch()) {
      state.SkipWithError(failure->c_str());
      return;
    }
  }
  double simulated = 0;
  double frames = 0;
  double turns = 0;
  double goals = 0;
  int winning = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<Rig>(kSeed, engine::Screen{}, store);
    rig->OpenMenus();
    const double before = rig->now();
    state.ResumeTiming();

    std::optional<std::string> failure = rig->StartMatch();
    MatchResult result;
    if (!failure) {
      result = PlayToTheEnd(*rig);
      failure = result.failure;
    }

    state.PauseTiming();
    if (failure) {
      state.SkipWithError(failure->c_str());
      break;
    }
    const double played = rig->now() - before;
    simulated += played;
    frames += std::round(played / kFrame);
    turns += result.turns;
    goals += result.goals;
    winning = rig->C(0)->WinningScore();
    rig.reset();  // tearing down two scenes and a room is not the match
    state.ResumeTiming();
  }
  using benchmark::Counter;
  state.counters["sim_s"] = Counter(simulated, Counter::kAvgIterations);
  state.counters["frames"] = Counter(frames, Counter::kAvgIterations);
  state.counters["turns"] = Counter(turns, Counter::kAvgIterations);
  state.counters["goals"] = Counter(goals, Counter::kAvgIterations);
  // Simulated seconds per CPU second: how much faster than real time a headless pair runs.
  state.counters["x_realtime"] = Counter(simulated, Counter::kIsRate);
  state.SetLabel("random match at Delhi, first to " + std::to_string(winning) + " goals");
  if (!storeFolder.empty()) std::filesystem::remove_all(storeFolder);
}
BENCHMARK(BM_WholeOnlineMatch)
    ->ArgName("art_kept")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Keeps a pair of devices in a match and the shooting device's bodies moving: between timed frames it plays
// on (both devices, the service) until a shot is in flight, starting a new match when one ends.
class ShotInFlight {
 public:
  explicit ShotInFlight(engine::Screen screen) : screen_(screen) {}

  int shooter() const { return shooter_; }
  Rig& rig() { return *rig_; }
  long shots() const { return shots_; }
  long matches() const { return matches_; }

  // Readies the next frame: the current shot's bodies still move, or a new shot has been released and its
  // bodies have started moving. An error text when the match cannot go on.
  std::optional<std::string> Ready() {
    if (rig_ && shooter_ >= 0 && rig_->Moving(shooter_) > 0) return std::nullopt;
    shooter_ = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!rig_ || rig_->AnyOver()) {
        if (auto failure = NewMatch()) return failure;
      }
      std::optional<int> shot;
      if (auto failure = rig_->ShootNextTurn(shot)) return failure;
      if (!shot) continue;  // the match ended before this turn
      ++shots_;
      if (!rig_->AdvanceUntil([&] { return rig_->Moving(*shot) > 0; }, 0.5))
        return "a released shot moved nothing";
      shooter_ = *shot;
      return std::nullopt;
    }
    return "no shot could be set up";
  }

 private:
  std::optional<std::string> NewMatch() {
    rig_.reset();
    rig_ = std::make_unique<Rig>(kSeed, screen_);
    for (int i = 0; i < 2; ++i) {
      // Drawn the way a window draws, at the screen's own size (screenshots supersample; windows do not).
      if (auto* renderer = rig_->D(i).GetSubsystem<engine::Renderer>()) renderer->options.supersample = 1;
    }
    rig_->OpenMenus();
    ++matches_;
    return rig_->StartMatch();
  }

  engine::Screen screen_;
  std::unique_ptr<Rig> rig_;
  int shooter_ = -1;
  long shots_ = 0;
  long matches_ = 0;
};

// One frame of the shooting device at 1/60 s while its discs and ball move after a kick: the room client's
// events, the components' updates, the fixed physics steps with their contact and goal reports, the
// streamed positions and the match screen's animation. With state.range(0) set, the frame is then drawn
// offscreen at 450 x 800. The hub's delivery, the other device's tick and everything between shots (the
// aim, the turn hand-over, new matches) run with the timer paused.
void BM_ShotFrame(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  engine::Screen screen;
  screen.width = 450;
  screen.height = 800;
  ShotInFlight shot(screen);
  if (auto failure = shot.Ready()) {
    state.SkipWithError(failure->c_str());
    return;
  }
  shot.rig().StepHub();
  double moving = 0;
  long triangles = 0;
  for (auto _ : state) {
    const int shooter = shot.shooter();
    shot.rig().Tick(shooter);
    if (drawn) shot.rig().D(shooter).GetSubsystem<engine::Renderer>()->DrawOffscreen();

    state.PauseTiming();
    shot.rig().Tick(1 - shooter);
    if (drawn)
      triangles += shot.rig().D(shooter).GetSubsystem<engine::Renderer>()->lastFrameStats().triangles;
    if (auto failure = shot.Ready()) {
      state.SkipWithError(failure->c_str());
      break;
    }
    moving += shot.rig().Moving(shot.shooter());
    shot.rig().StepHub();
    state.ResumeTiming();
  }
  using benchmark::Counter;
  const double frames = static_cast<double>(state.iterations());
  state.counters["moving_bodies"] = Counter(frames > 0 ? moving / frames : 0.0);
  state.counters["frames_per_shot"] =
      Counter(shot.shots() > 0 ? frames / static_cast<double>(shot.shots()) : 0.0);
  state.counters["shots"] = Counter(static_cast<double>(shot.shots()));
  state.counters["matches"] = Counter(static_cast<double>(shot.matches()));
  if (drawn)
    state.counters["triangles"] = Counter(frames > 0 ? static_cast<double>(triangles) / frames : 0.0);
  state.SetLabel(drawn ? "logic + physics + offscreen draw at 450x800" : "logic + physics, headless");
}
// Long enough that the drawn frames, too, span several shots.
BENCHMARK(BM_ShotFrame)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
