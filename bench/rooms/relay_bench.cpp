// The room service's own cost per message on one core, without a network stack: frames decoded,
// routed and the relayed messages encoded as a transport would, for rooms of two at the match's mix.
// The load tool (brevanta-rooms-load) measures the same path through ENet and the kernel.
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/codec.h"
#include "rooms/service.h"

namespace {

using namespace rooms;
using namespace rooms::protocol;

// Encodes every message, as the ENet server does before handing it to ENet.
class EncodingOutbox final : public Outbox {
 public:
  void Send(PeerId, const Message& message) override {
    buffer_.clear();
    EncodeTo(message, buffer_);
    bytes_ += buffer_.size();
    ++messages_;
  }
  void Close(PeerId, DisconnectCause) override {}
  std::uint64_t messages() const { return messages_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bytes_ = 0;
  std::uint64_t messages_ = 0;
};

struct World {
  // Each client creates one object of `views_per_client` views: (k + 1) * 1000 + 1 onwards.
  explicit World(int rooms, int views_per_client = 1) {
    Settings settings;
    settings.deterministic_seed = 1;
    settings.max_messages_per_second = 1e9;  // the clock does not move here; rate is not what is measured
    settings.message_burst = 1e9;
    service = std::make_unique<Service>(clock, outbox, settings);
    PeerId peer = 1;
    for (int r = 0; r < rooms; ++r) {
      RoomOptions options;
      options.max_players = 2;
      for (int k = 0; k < 2; ++k, ++peer) {
        service->OnPeerConnected(peer);
        service->OnFrame(peer, Encode(Connect{"brevanta", "1.5"}));
        service->OnFrame(peer, Encode(JoinOrCreateRoom{"room" + std::to_string(r), options}));
        std::vector<std::int32_t> views;
        for (int v = 0; v < views_per_client; ++v) views.push_back((k + 1) * 1000 + 1 + v);
        service->OnFrame(peer, Encode(Instantiate{"Dots", Vec3{}, Quat{}, std::move(views), std::nullopt}));
      }
    }
    peers = peer - 1;
  }
  ManualClock clock;
  EncodingOutbox outbox;
  std::unique_ptr<Service> service;
  PeerId peers = 0;
};

std::vector<std::uint8_t> ShotCall(std::int64_t seq) {
  return Encode(RemoteCall{1,
                           "MoveStriker",
                           Target::kOthers,
                           0,
                           {std::int64_t{seq}, std::int64_t{123456789}, Vec3{0.3f, 0, -1.2f},
                            Vec3{1, 0.1f, -3}, Quat{0, 0.7071f, 0, 0.7071f}}});
}

void BM_EncodeShotCall(benchmark::State& state) {
  const Message call = RelayedCall{1000, 1, 1, "MoveStriker", {std::int64_t{1}, Vec3{}, Vec3{}, Quat{}}};
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    out.clear();
    EncodeTo(call, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeShotCall);

void BM_DecodeShotCall(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = ShotCall(1);
  for (auto _ : state) {
    auto decoded = Decode(frame);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeShotCall);

// The match's mix per client: one call for every two streamed positions.
void BM_RelayMatchMix(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t> call = ShotCall(7);
  std::vector<std::vector<std::uint8_t>> streams;
  for (int k = 0; k < 2; ++k) {
    streams.push_back(Encode(StreamBatch{{StreamPose{(k + 1) * 1000 + 1, 5, Vec3{1, 0, 1}, Quat{}}}}));
  }
  PeerId peer = 1;
  std::uint64_t n = 0;
  const std::uint64_t before = world.outbox.messages();
  for (auto _ : state) {
    const int slot = static_cast<int>(n % 3);
    // Peers alternate as 1,2 within a room, so the second peer's view is (2)*1000+1.
    const bool second = peer % 2 == 0;
    world.service->OnFrame(peer, slot == 0 ? std::span<const std::uint8_t>(call)
                                           : std::span<const std::uint8_t>(streams[second ? 1 : 0]));
    if (++peer > world.peers) peer = 1;
    ++n;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(world.outbox.messages() - before));
  state.SetLabel("items = relayed messages");
}
BENCHMARK(BM_RelayMatchMix)->Arg(1)->Arg(1000)->Arg(10000);

// The aiming line: the owner's forty dots in one stream batch, relayed as one event to the other player
// of the room (decode, forty ownership checks, encode), among range(0) rooms of two.
void BM_RelayStreamBatchOfForty(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)), /*views_per_client=*/41);
  std::vector<std::vector<std::uint8_t>> batches;
  for (int k = 0; k < 2; ++k) {
    StreamBatch batch;
    for (int i = 0; i < 40; ++i) {
      batch.poses.push_back(StreamPose{
          (k + 1) * 1000 + 2 + i, 5, Vec3{0.1f * static_cast<float>(i), 0.05f, 2}, Quat{0, 0.38f, 0, 0.92f}});
    }
    batches.push_back(Encode(batch));
  }
  PeerId peer = 1;
  const std::uint64_t relayed = world.service->stats().stream_updates_relayed;
  for (auto _ : state) {
    world.service->OnFrame(peer, batches[peer % 2 == 0 ? 1 : 0]);
    if (++peer > world.peers) peer = 1;
  }
  if (world.service->stats().stream_updates_relayed - relayed !=
      static_cast<std::uint64_t>(state.iterations()) * 40) {
    state.SkipWithError("not every pose was relayed");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batches[0].size()));
  state.SetLabel("items = batches of 40 poses");
}
BENCHMARK(BM_RelayStreamBatchOfForty)->Arg(1)->Arg(1000);

// The same forty poses as forty single-pose messages, the way they travelled before batches.
void BM_RelayFortySinglePoses(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)), /*views_per_client=*/41);
  std::vector<std::vector<std::uint8_t>> singles[2];
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 40; ++i) {
      singles[k].push_back(
          Encode(StreamTransform{(k + 1) * 1000 + 2 + i, 5, Vec3{0.1f * static_cast<float>(i), 0.05f, 2},
                                 Quat{0, 0.38f, 0, 0.92f}}));
    }
  }
  PeerId peer = 1;
  for (auto _ : state) {
    for (const auto& frame : singles[peer % 2 == 0 ? 1 : 0]) world.service->OnFrame(peer, frame);
    if (++peer > world.peers) peer = 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = forty single-pose messages");
}
BENCHMARK(BM_RelayFortySinglePoses)->Arg(1)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
