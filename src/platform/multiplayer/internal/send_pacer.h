#pragma once
// Keeps what the client sends under the service's per-peer message rate.
//
// The service counts every frame against a token bucket and closes a peer that runs it dry, so the
// client keeps a slightly smaller bucket of its own. Reliable frames never get dropped for it: they
// wait, in order, until the bucket has a token. Stream frames are only worth sending now, so they go
// only when nothing reliable waits, the bucket keeps a reserve for reliable traffic, and the stream
// budget (a bucket of its own) allows; otherwise they are dropped and the next update replaces them.

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/multiplayer/client_parameters.h"
#include "protocol/message.h"

namespace engine::net {
class Link;
}

namespace engine::net::internal {

class SendPacer {
 public:
  using Micros = std::chrono::microseconds;

  void Reset(const ClientParameters& parameters, Micros now);
  void Queue(rooms::protocol::Channel channel, std::vector<std::uint8_t> frame);
  // Sends queued frames while the bucket allows. False when the link refused one (it is dropped).
  bool Flush(Link& link, Micros now);
  // Sends a stream frame now or not at all.
  bool TryStream(Link& link, std::vector<std::uint8_t> frame, Micros now);
  std::size_t queued() const { return queue_.size(); }

 private:
  struct Bucket {
    double rate = 0;
    double capacity = 0;
    double tokens = 0;
    Micros last{0};
    void Refill(Micros now);
  };

  Bucket all_;
  Bucket streams_;
  double reserve_ = 0;
  std::deque<std::pair<rooms::protocol::Channel, std::vector<std::uint8_t>>> queue_;
};

}  // namespace engine::net::internal
