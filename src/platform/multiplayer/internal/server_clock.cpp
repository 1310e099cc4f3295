/*
 * Estimates the offset that turns local time into service time. OnWelcome gives a provisional
 * offset, which the first accepted pong replaces; from then on OnPong picks the best of the last
 * kWindow samples. Reset forgets everything, so a new welcome counts again.
 */
#include "platform/multiplayer/internal/server_clock.h"

#include <algorithm>

namespace engine::net::internal {

namespace {
constexpr ServerClock::Micros kHalfMillisecond{500};
}

void ServerClock::Reset() {
  recent_.clear();
  offset_.reset();
}

void ServerClock::OnWelcome(std::int64_t serverMs, Micros now) {
  if (!recent_.empty()) return;
  offset_ = std::chrono::milliseconds(serverMs) + kHalfMillisecond - now;
}

bool ServerClock::OnPong(std::int64_t serverMs, Micros sentAt, Micros now) {
  const Micros roundTrip = now - sentAt;
  if (roundTrip < Micros::zero() || roundTrip > std::chrono::minutes(1)) return false;
  // Sent at 1000 ms and back at 1040 ms puts the midpoint at 1020 ms; a service time of 5000 ms
  // then gives an offset of 3980.5 ms.
  const Micros midpoint = sentAt + roundTrip / 2;
  recent_.push_back(Sample{roundTrip, std::chrono::milliseconds(serverMs) + kHalfMillisecond - midpoint});
  if (recent_.size() > kWindow) recent_.pop_front();
  const auto best = std::min_element(recent_.begin(), recent_.end(), [](const Sample& a, const Sample& b) {
    return a.roundTrip < b.roundTrip;
  });
  offset_ = best->offset;
  return true;
}

ServerClock::Micros ServerClock::roundTrip() const {
  if (recent_.empty()) return Micros::zero();
  return std::min_element(recent_.begin(), recent_.end(),
                          [](const Sample& a, const Sample& b) { return a.roundTrip < b.roundTrip; })
      ->roundTrip;
}

}  // namespace engine::net::internal
