// Cost of one fixed step of the match's pitch during a strong shot: the real "soccergameplay" scene with
// its ten discs and the ball all moving (walls, posts, goal triggers and goal-mouth volumes, the
// components' physics-step work and the contact reports included).
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <vector>

#include "match/soccer_game_manager.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "support/game_device.h"

namespace {

constexpr double kStep = 0.02;
// Bodies are sent off again this often, outside the timing, so all eleven keep moving.
constexpr int kRelaunchEvery = 40;

struct Pitch {
  engine::Device device;
  engine::Physics3D* physics = nullptr;
  std::vector<engine::Rigidbody*> bodies;

  Pitch() : device(Options()) {
    support::SetUpGame(device);
    auto& client = *engine::net::NetworkClient::Find(device);
    client.SetOfflineMode(true);
    client.CreateRoom("");
    device.LoadScene("soccergameplay");
    device.Tick(1.0 / 60);
    auto* controller = match::SoccerGameManager::Instance.GetFor(device);
    {
      engine::DeviceScope scope(device);
      controller->InstantiatePucks();
    }
    device.Advance(1.0);
    for (const core::Puck& puck : controller->pucks) bodies.push_back(puck.body.get());
    physics = device.GetSubsystem<engine::Physics3D>();
  }

  static engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.logger = engine::Logger::Create("bench", engine::LogLevel::warn);
    return options;
  }

  // Every body off at the speed of the strongest shot, each its own way.
  void Launch(int round) {
    engine::DeviceScope scope(device);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      const float angle = 2.39996f * static_cast<float>(i) + 0.7f * static_cast<float>(round);
      bodies[i]->SetVelocity(glm::vec3(std::cos(angle), 0, std::sin(angle)) * 12.0f);
    }
  }

  int Moving() const {
    int moving = 0;
    for (const engine::Rigidbody* body : bodies) moving += glm::length(body->velocity()) > 0.05f;
    return moving;
  }
};

template <class StepFn>
void RunSteps(benchmark::State& state, Pitch& pitch, StepFn step) {
  long steps = 0;
  long moving = 0;
  long samples = 0;
  for (auto _ : state) {
    if (steps % kRelaunchEvery == 0) {
      state.PauseTiming();
      pitch.Launch(static_cast<int>(steps / kRelaunchEvery));
      state.ResumeTiming();
    }
    step();
    ++steps;
    if (steps % 10 == 0) {
      state.PauseTiming();
      moving += pitch.Moving();
      ++samples;
      state.ResumeTiming();
    }
  }
  state.counters["moving_bodies"] = benchmark::Counter(samples ? static_cast<double>(moving) / samples : 0.0);
}

// The physics kind's step: scene sync, one Bullet step, pose write-back, trigger and contact reports.
void BM_PitchPhysicsStep(benchmark::State& state) {
  Pitch pitch;
  engine::DeviceScope scope(pitch.device);
  RunSteps(state, pitch, [&] { pitch.physics->FixedStep(pitch.device, kStep); });
  state.SetLabel("soccergameplay, 10 discs + ball moving");
}
BENCHMARK(BM_PitchPhysicsStep)->Unit(benchmark::kMicrosecond);

// A whole device frame that holds exactly one fixed step: the components' FixedUpdate, the physics step
// and its reports, then the frame's Update of every component (no drawing: headless).
void BM_PitchFrameWithOneStep(benchmark::State& state) {
  Pitch pitch;
  RunSteps(state, pitch, [&] { pitch.device.Tick(kStep); });
  state.SetLabel("soccergameplay, 10 discs + ball moving");
}
BENCHMARK(BM_PitchFrameWithOneStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
