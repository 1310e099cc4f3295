// libFuzzer target: three peers feed arbitrary frames to one Service while the clock moves. The input is
// a sequence of records: one control byte (peer, and what to do), then for frames a length byte and the
// bytes. Valid frames are likely once the fuzzer has learnt the format from the seeds it finds.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/codec.h"
#include "rooms/service.h"

namespace {

class NullOutbox final : public rooms::Outbox {
 public:
  void Send(rooms::PeerId, const rooms::protocol::Message& message) override {
    // Everything the server says must be decodable by a client.
    const auto frame = rooms::protocol::Encode(message);
    if (!rooms::protocol::Decode(frame)) __builtin_trap();
  }
  void Close(rooms::PeerId, rooms::protocol::DisconnectCause) override {}
};

}  // namespace

// Every input closes peers, and the service logs each closing at info level: written out, that costs
// more than the service does and fills the disk of a long run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  spdlog::set_level(spdlog::level::off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  rooms::ManualClock clock;
  NullOutbox outbox;
  rooms::Settings settings;
  settings.deterministic_seed = 1;
  settings.max_rooms = 4;
  rooms::Service service(clock, outbox, settings);
  for (rooms::PeerId peer = 1; peer <= 3; ++peer) service.OnPeerConnected(peer);

  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    const rooms::PeerId peer = 1 + control % 3;
    switch ((control / 3) % 4) {
      case 0:
      case 1: {
        if (i >= size) return 0;
        const std::size_t declared = data[i++];
        const std::size_t length = std::min(declared, size - i);
        service.OnFrame(peer, std::span(data + i, length));
        i += length;
        break;
      }
      case 2:
        clock.Advance(std::chrono::milliseconds(control * 97));
        service.Tick();
        break;
      case 3:
        service.OnPeerDisconnected(peer);
        service.OnPeerConnected(peer);
        break;
    }
  }
  service.Shutdown();
  return 0;
}
