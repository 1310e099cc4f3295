// Cost of one device frame with a scene of 1000 objects carrying two components each.
#include <benchmark/benchmark.h>

#include "platform/engine.h"

namespace {

// Two small components give each object transform work, and the benchmark times repeated ticks of
// one device whose scene carries over between iterations.
struct Spinner : engine::Component {
  void Update() override { transform().Rotate({0, 90.0f * static_cast<float>(time().deltaTime), 0}); }
};

struct Drifter : engine::Component {
  void FixedUpdate() override { transform().Translate({0, 0, 0.01f}); }
  void Update() override {
    // Wrapping from 5 back to -5 keeps z bounded however many iterations run; at 0.01 a step, one
    // crossing takes about 1000 fixed steps.
    if (transform().position().z > 5) transform().SetPosition({0, 0, -5});
  }
};

void BM_DeviceTick1000Objects(benchmark::State& state) {
  engine::Device device;
  for (int i = 0; i < 1000; ++i) {
    auto& object = device.CreateGameObject("object" + std::to_string(i));
    object.AddComponent<Spinner>();
    object.AddComponent<Drifter>();
  }
  // One untimed frame first, so any first-tick work for the new objects stays out of the
  // measurement.
  device.Tick(1.0 / 60);
  for (auto _ : state) device.Tick(1.0 / 60);
  state.SetLabel("1000 objects x 2 components, 60 Hz frames");
}
BENCHMARK(BM_DeviceTick1000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
