// The room client on two devices in one room of the in-memory room service (all on one core): the cost
// of remote calls end to end, and of a frame while forty streamed dots move every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "support/harness.h"

namespace {

using engine::net::NetworkView;
using engine::net::RpcTarget;

struct Counter : engine::Component {
  int calls = 0;
  void Awake() override {
    gameObject().GetComponent<NetworkView>()->RegisterRpc("Move", this, &Counter::Move);
  }
  void Move(glm::vec3 /*velocity*/, glm::vec3 /*position*/, glm::quat /*rotation*/) { ++calls; }
};

support::HarnessOptions Options() {
  support::HarnessOptions options;
  // The benchmark measures the client's own cost, so the service's rate limit is taken out of the way.
  options.service.max_messages_per_second = 1e9;
  options.service.message_burst = 1e9;
  options.setUpDevice = [](engine::Device& device, int) {
    device.catalog().RegisterTemplate("LongLine", [](engine::GameObject& root) {
      root.AddComponent<NetworkView>();
      for (int i = 0; i < 40; ++i) {
        engine::GameObject& dot = root.device().CreateGameObject("Dot", &root.transform());
        dot.AddComponent<NetworkView>();
        dot.AddComponent<engine::net::TransformStreamer>();
      }
    });
  };
  return options;
}

// Sender's call (encode, check, pace, send), the service's relay and the receiver's decode, check and
// dispatch, for batches of 100 calls with three arguments each.
void BM_RemoteCallEndToEnd(benchmark::State& state) {
  support::Harness harness(2, Options());
  for (int i = 0; i < 2; ++i) {
    harness.client(i).parameters.messagesPerSecond = 1e9;
    harness.client(i).parameters.messageBurst = 1e9;
  }
  Counter* counters[2];
  for (int i = 0; i < 2; ++i) {
    engine::GameObject& controller = harness.device(i).CreateGameObject("Controller");
    controller.AddComponent<NetworkView>(1);
    counters[i] = &controller.AddComponent<Counter>();
  }
  engine::net::RoomOptions options;
  options.maxPlayers = 2;
  if (!harness.MeetInRoom("bench", options)) {
    state.SkipWithError("the devices did not meet");
    return;
  }
  NetworkView& view = *harness.device(0).Find("Controller")->GetComponent<NetworkView>();
  const glm::vec3 v(0.5f, 0, -1.25f);
  const glm::quat q(1, 0, 0, 0);
  for (auto _ : state) {
    const int before = counters[1]->calls;
    for (int i = 0; i < 100; ++i) view.Rpc("Move", RpcTarget::kOthers, v, v, q);
    while (counters[1]->calls < before + 100) harness.Advance(1.0 / 60.0);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  state.SetLabel("calls through two clients and the service, one core");
}
BENCHMARK(BM_RemoteCallEndToEnd)->Unit(benchmark::kMicrosecond);

// One frame of both devices while the owner moves forty streamed dots (the aiming line at its longest).
void BM_FrameWithFortyStreamedDots(benchmark::State& state) {
  support::Harness harness(2, Options());
  engine::net::RoomOptions options;
  options.maxPlayers = 2;
  if (!harness.MeetInRoom("bench", options)) {
    state.SkipWithError("the devices did not meet");
    return;
  }
  engine::GameObject* line = harness.client(0).Instantiate("LongLine", glm::vec3(0));
  harness.Advance(0.2);
  float t = 0;
  const auto before = harness.hub().service().stats();
  for (auto _ : state) {
    t += 0.01f;
    for (engine::Transform* dot : line->transform().children()) dot->SetPosition(glm::vec3(t, 0.05f, t));
    harness.Advance(1.0 / 60.0);
  }
  // What the frame's cost buys: poses that reached the other device (each dot streams at 20 Hz).
  const auto after = harness.hub().service().stats();
  state.counters["poses_per_frame"] =
      benchmark::Counter(static_cast<double>(after.stream_updates_relayed - before.stream_updates_relayed) /
                         static_cast<double>(state.iterations()));
  state.SetLabel("2 devices, 40 dots owned by one, moved every frame");
}
BENCHMARK(BM_FrameWithFortyStreamedDots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
