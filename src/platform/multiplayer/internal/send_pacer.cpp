/*
 * Spends one token per frame sent, from buckets that refill with elapsed time up to their
 * capacity. Reliable frames wait in queue_ until Flush can pay for them, while TryStream pays from
 * both buckets or drops the frame. Reset has to run first, because default buckets have no rate or
 * capacity and would let nothing out.
 */
#include "platform/multiplayer/internal/send_pacer.h"

#include <algorithm>

#include "platform/multiplayer/link.h"

namespace engine::net::internal {

void SendPacer::Bucket::Refill(Micros now) {
  if (now > last) {
    const double seconds = std::chrono::duration<double>(now - last).count();
    tokens = std::min(capacity, tokens + seconds * rate);
  }
  last = now;
}

void SendPacer::Reset(const ClientParameters& parameters, Micros now) {
  const double rate = std::max(1.0, parameters.messagesPerSecond);
  all_ = Bucket{rate, std::max(1.0, parameters.messageBurst), std::max(1.0, parameters.messageBurst), now};
  const double streamRate = std::clamp(parameters.streamMessagesPerSecond, 0.0, rate);
  streams_ = Bucket{streamRate, std::max(1.0, streamRate), std::max(1.0, streamRate), now};
  // With a burst of 200 the reserve is 20, so a stream frame needs 21 tokens in all_.
  reserve_ = all_.capacity / 10;
  queue_.clear();
}

void SendPacer::Queue(rooms::protocol::Channel channel, std::vector<std::uint8_t> frame) {
  queue_.emplace_back(channel, std::move(frame));
}

bool SendPacer::Flush(Link& link, Micros now) {
  all_.Refill(now);
  bool ok = true;
  while (!queue_.empty() && all_.tokens >= 1.0) {
    auto& [channel, frame] = queue_.front();
    // Send comes before `&& ok` so that an earlier refusal doesn't skip later frames.
    ok = link.Send(channel, frame) && ok;
    all_.tokens -= 1.0;
    queue_.pop_front();
  }
  return ok;
}

bool SendPacer::TryStream(Link& link, std::vector<std::uint8_t> frame, Micros now) {
  all_.Refill(now);
  streams_.Refill(now);
  if (!queue_.empty() || all_.tokens < 1.0 + reserve_ || streams_.tokens < 1.0) return false;
  if (!link.Send(rooms::protocol::Channel::kUnreliable, frame)) return false;
  all_.tokens -= 1.0;
  streams_.tokens -= 1.0;
  return true;
}

}  // namespace engine::net::internal
