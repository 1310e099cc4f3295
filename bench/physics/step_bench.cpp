// Cost of one fixed physics step (scene sync, the engine's step, pose write-back, reports) on a pitch
// with 11 moving bodies (Bullet) and on a carrom board with 20 moving bodies (Box2D). Surfaces are
// frictionless and elastic and the bodies never sleep, so every step simulates the full set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics2d.h"
#include "platform/physics3d.h"

namespace {

// Builds two scenes through the engine's components and times one FixedStep per benchmark
// iteration. Each benchmark makes its own device, adds a physics subsystem, places fixed
// colliders, triggers and moving bodies, then opens a DeviceScope before the loop. Launch supplies
// new velocities at step 0 and at each later relaunch, with the timer paused. The Counter
// components add to one local tally per benchmark, reported per step, while a sample of moving
// bodies every 50 steps shows whether the scene still carries its load.
constexpr double kStep = 0.02;
// The bodies are launched again this often, outside the timing, so none ever comes to rest.
constexpr int kRelaunchEvery = 500;

// Adds collision entries and trigger stays into one number that the benchmark function owns. The
// callbacks dereference count unchecked, so whoever adds this component must set the pointer
// before the first step.
struct Counter : engine::Component {
  long* count = nullptr;
  void OnCollisionEnter(const engine::Collision&) override { ++*count; }
  void OnTriggerStay(engine::Collider&) override { ++*count; }
  void OnCollisionEnter2D(const engine::Collision2D&) override { ++*count; }
  void OnTriggerStay2D(engine::Collider2D&) override { ++*count; }
};

// Gives a repeatable velocity from the body index and the relaunch round, so runs can be compared.
// Body 0 in round 0 has k = 0 and gets (4 * 0 + 1, 4 * 1 - 0.5) = (1, 3.5). The first part stays
// within -3 to 5, the second within -4.5 to 3.5.
glm::vec2 Launch(int i, int round) {
  const float k = static_cast<float>(i * 7 + round * 3);
  return {4.0f * std::sin(1.7f * k) + 1.0f, 4.0f * std::cos(1.1f * k) - 0.5f};
}

void BM_PitchStep11Bodies(benchmark::State& state) {
  engine::Device device;
  auto& physics = device.AddSubsystem(std::make_unique<engine::Physics3D>());
  long reports = 0;
  device.CreateGameObject("Pitch").AddComponent<engine::PlaneCollider>().material = {.friction = 0,
                                                                                     .bounciness = 1};
  // Adds no Rigidbody and leaves the object out of bodies, so walls and goal mouths are never
  // launched.
  auto box = [&](const char* name, glm::vec3 p, glm::vec3 size, bool trigger) {
    engine::GameObject& o = device.CreateGameObject(name);
    o.transform().SetPosition(p);
    auto& b = o.AddComponent<engine::BoxCollider>();
    b.size = size;
    b.isTrigger = trigger;
    b.material = {.friction = 0, .bounciness = 1};
    o.AddComponent<Counter>().count = &reports;
  };
  // The inner faces form a closed field: x = ±(5.5 - 0.5) = ±5 and z = ±(8 - 0.5) = ±7.5. The goal
  // mouths fill z from 6.5 to 7.5 at either end, just inside the walls, so bodies can pass through
  // them.
  box("WallLeft", {-5.5f, 0.5f, 0}, {1, 1, 17}, false);
  box("WallRight", {5.5f, 0.5f, 0}, {1, 1, 17}, false);
  box("WallNear", {0, 0.5f, -8}, {12, 1, 1}, false);
  box("WallFar", {0, 0.5f, 8}, {12, 1, 1}, false);
  box("GoalMouthNear", {0, 0.5f, -7}, {3, 1, 1}, true);
  box("GoalMouthFar", {0, 0.5f, 7}, {3, 1, 1}, true);
  std::vector<engine::Rigidbody*> bodies;
  for (int i = 0; i < 11; ++i) {
    const bool ball = i == 10;
    engine::GameObject& o = device.CreateGameObject(ball ? "Ball" : "Disc" + std::to_string(i));
    // Discs stand 0.8 apart in x, on alternating sides: disc 3 is at x = -3.6 + 2.4 = -1.2, z = 3.
    // The heights are half the disc's height and the ball's radius, so both start resting on the
    // plane.
    o.transform().SetPosition({ball ? 0.0f : -3.6f + 0.8f * static_cast<float>(i), ball ? 0.25f : 0.1f,
                               ball ? 0.0f : (i % 2 ? 3.0f : -3.0f)});
    if (ball) {
      o.AddComponent<engine::SphereCollider>().radius = 0.25f;
    } else {
      auto& c = o.AddComponent<engine::CylinderCollider>();
      c.radius = 0.35f;
      c.height = 0.2f;
    }
    // Looking up the base type finds whichever shape the branch above added, so this must follow
    // both branches.
    o.GetComponent<engine::Collider>()->material = {.friction = 0, .bounciness = 1};
    auto& body = o.AddComponent<engine::Rigidbody>();
    // Drag would take speed away between launches and make the load depend on how long the run is.
    body.drag = 0;
    body.angularDrag = 0;
    body.sleepLinearThreshold = 0;
    body.sleepAngularThreshold = 0;
    o.AddComponent<Counter>().count = &reports;
    bodies.push_back(&body);
  }
  // Declared after the device, so it ends before the device is destroyed.
  engine::DeviceScope scope(device);
  long step = 0;
  long moving = 0;
  for (auto _ : state) {
    // True at step 0 as well, which is where the bodies get their first velocity. Step 1000 is
    // round 2.
    if (step % kRelaunchEvery == 0) {
      state.PauseTiming();
      for (std::size_t i = 0; i < bodies.size(); ++i) {
        const glm::vec2 v = Launch(static_cast<int>(i), static_cast<int>(step / kRelaunchEvery));
        // The second launch component becomes z, with no vertical speed, so bodies start off along
        // the floor.
        bodies[i]->SetVelocity({v.x, 0, v.y});
      }
      state.ResumeTiming();
    }
    physics.FixedStep(device, kStep);
    ++step;
    // Sampling only every 50th step keeps this loop's share of the measured time small.
    if (step % 50 == 0) {
      for (const engine::Rigidbody* b : bodies)
        moving += !b->IsSleeping() && glm::length(b->velocity()) > 0.1f;
    }
  }
  // After 1000 steps there are 20 samples, so 220 counted bodies give 11. The lower bound of 1
  // covers runs under 50 steps, which take no sample and report 0.
  state.counters["moving_bodies"] =
      benchmark::Counter(static_cast<double>(moving) / std::max(1.0, static_cast<double>(step) / 50.0));
  state.counters["reports_per_step"] =
      benchmark::Counter(static_cast<double>(reports) / static_cast<double>(step));
  state.SetLabel("10 discs + ball, walls, 2 goal triggers; one Bullet step");
}
BENCHMARK(BM_PitchStep11Bodies)->Unit(benchmark::kMicrosecond);

void BM_CarromStep20Bodies(benchmark::State& state) {
  engine::Device device;
  auto& physics = device.AddSubsystem(std::make_unique<engine::Physics2D>());
  physics.velocityThreshold = 0.05f;
  long reports = 0;
  auto cushion = [&](const char* name, glm::vec2 a, glm::vec2 b) {
    auto& edge = device.CreateGameObject(name).AddComponent<engine::EdgeCollider2D>();
    edge.points = {a, b};
    edge.material = {.friction = 0, .bounciness = 1};
  };
  cushion("Left", {-2, -2}, {-2, 2});
  cushion("Right", {2, -2}, {2, 2});
  cushion("Bottom", {-2, -2}, {2, -2});
  cushion("Top", {-2, 2}, {2, 2});
  // A pocket centre at 1.85 with radius 0.15 reaches exactly 2, so it touches both cushions of its
  // corner.
  const glm::vec2 corners[] = {{-1.85f, -1.85f}, {1.85f, -1.85f}, {-1.85f, 1.85f}, {1.85f, 1.85f}};
  for (int i = 0; i < 4; ++i) {
    engine::GameObject& o = device.CreateGameObject("Pocket" + std::to_string(i));
    o.transform().SetPosition({corners[i], 0});
    auto& c = o.AddComponent<engine::CircleCollider2D>();
    c.radius = 0.15f;
    c.isTrigger = true;
    o.AddComponent<Counter>().count = &reports;
  }
  std::vector<engine::Rigidbody2D*> bodies;
  for (int i = 0; i < 20; ++i) {
    engine::GameObject& o = device.CreateGameObject(i == 19 ? "Striker" : "Puck" + std::to_string(i));
    // Body 19, the striker, falls in row 3, column 1, at (-0.9, 0.6). The 0.6 spacing is wider
    // than two radii, so no bodies overlap at the start.
    const int row = i / 6;  // a grid of six per row
    const int column = i % 6;
    o.transform().SetPosition(
        {-1.5f + 0.6f * static_cast<float>(column), -1.2f + 0.6f * static_cast<float>(row), 0});
    auto& c = o.AddComponent<engine::CircleCollider2D>();
    c.radius = i == 19 ? 0.13f : 0.1f;
    c.material = {.friction = 0, .bounciness = 1};
    auto& body = o.AddComponent<engine::Rigidbody2D>();
    body.angularDrag = 0;
    body.continuousCollision = i == 19;
    o.AddComponent<Counter>().count = &reports;
    bodies.push_back(&body);
  }
  engine::DeviceScope scope(device);
  long step = 0;
  long moving = 0;
  for (auto _ : state) {
    if (step % kRelaunchEvery == 0) {
      state.PauseTiming();
      for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The board lies in the x-y plane, so the launch vector is used unchanged.
        bodies[i]->SetVelocity(Launch(static_cast<int>(i), static_cast<int>(step / kRelaunchEvery)));
      }
      state.ResumeTiming();
    }
    physics.FixedStep(device, kStep);
    ++step;
    if (step % 50 == 0) {
      for (const engine::Rigidbody2D* b : bodies)
        moving += !b->IsSleeping() && glm::length(b->velocity()) > 0.1f;
    }
  }
  state.counters["moving_bodies"] =
      benchmark::Counter(static_cast<double>(moving) / std::max(1.0, static_cast<double>(step) / 50.0));
  state.counters["reports_per_step"] =
      benchmark::Counter(static_cast<double>(reports) / static_cast<double>(step));
  state.SetLabel("19 pucks + striker, 4 cushions, 4 pocket triggers; one Box2D step");
}
BENCHMARK(BM_CarromStep20Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
