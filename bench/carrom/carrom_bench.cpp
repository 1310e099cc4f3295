// The offline carrom board, headless on the manual clock, as the game sets itself up.
//
//   BM_CarromBoardStep     one fixed step (one 0.02 s frame) of the full board in motion: a hard break
//                          from the middle of the baseline, measured while bodies still move.
//   BM_WholeCarromMatch    CPU time of a whole match between two scripted sides sharing the device, from
//                          the board's load to the winner, every shot slid, pulled and released through
//                          pointer events; counters: shots and simulated seconds per match.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/carrom_match_runner.h"
#include "app/carrom_scripted_player.h"
#include "app/device_fleet.h"
#include "app/game_setup.h"
#include "carrom/carrom_board_reader.h"
#include "carrom/offline_game_manager.h"
#include "platform/engine.h"
#include "platform/physics2d.h"
#include "scenes/carrom_offline_scene.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kStep = 0.02;

// One device on its own fleet, frames of kFrame.
std::unique_ptr<app::DeviceFleet> MakeFleet(std::uint64_t seed) {
  engine::DeviceOptions options;
  options.name = "carrom";
  options.seed = seed;
  options.screen = engine::Screen{450, 800, 96.0f};
  options.logger = engine::Logger::Create("carrom", engine::LogLevel::warn);
  app::FleetOptions fleetOptions;
  fleetOptions.frameSeconds = kFrame;
  auto fleet = std::make_unique<app::DeviceFleet>(std::move(fleetOptions));
  engine::Device& device = fleet->Add(std::move(options));
  app::SetUpGame(device, {.headless = true});
  device.LoadScene("menu");
  fleet->Frame();
  return fleet;
}

void LoadBoard(app::DeviceFleet& fleet) {
  engine::Device& device = fleet.device(0);
  device.LoadScene(scenes::kCarromOfflineScene);
  for (int i = 0; i < 600 && !carrom::TurnReady(device); ++i) fleet.Frame();
}

int MovingBodies(engine::Device& device) {
  const carrom::OfflineGameManager* c = carrom::OfflineGameManager::Instance.GetFor(device);
  int moving = 0;
  if (!c) return 0;
  for (const core::Puck& p : c->pucks) {
    if (const engine::Rigidbody2D* body = p.puckBody.get(); body && body->velocity() != glm::vec2(0.0f))
      ++moving;
  }
  return moving;
}

void Break(app::DeviceFleet& fleet) {
  LoadBoard(fleet);
  app::CarromScriptedPlayer::Play(fleet, 0, 0.03f, {0.0f, -1.5f});
  // Into the thick of it: the striker has reached the pack.
  for (int i = 0; i < 15; ++i) fleet.Frame(kStep);
}

void BM_CarromBoardStep(benchmark::State& state) {
  auto fleet = MakeFleet(1);
  engine::Device& device = fleet->device(0);
  Break(*fleet);
  double moving = 0;
  for (auto _ : state) {
    if (MovingBodies(device) < 10) {
      state.PauseTiming();
      Break(*fleet);
      state.ResumeTiming();
    }
    // The board's step alone, as the fleet's frame ticks it.
    fleet->Tick(0, kStep);
    state.PauseTiming();
    moving += MovingBodies(device);
    state.ResumeTiming();
  }
  state.counters["moving_pucks"] = benchmark::Counter(moving / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CarromBoardStep)->Unit(benchmark::kMicrosecond);

void BM_WholeCarromMatch(benchmark::State& state) {
  auto fleet = MakeFleet(1);
  engine::Device& device = fleet->device(0);
  double shots = 0;
  double simulated = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    LoadBoard(*fleet);
    const double start = device.time().time;
    app::CarromScriptedPlayer sides[2] = {app::CarromScriptedPlayer(seed),
                                          app::CarromScriptedPlayer(seed + 1)};
    seed += 2;
    const app::CarromMatchResult result = app::PlayCarromMatch(*fleet, 0, sides, 600, nullptr);
    if (!result.finished) state.SkipWithError(("the match did not end: " + result.failure).c_str());
    shots += result.shots;
    simulated += device.time().time - start;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["shots"] = benchmark::Counter(shots / n);
  state.counters["simulated_s"] = benchmark::Counter(simulated / n);
}
BENCHMARK(BM_WholeCarromMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
