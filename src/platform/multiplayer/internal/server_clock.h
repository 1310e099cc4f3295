#pragma once
// The client's estimate of the service's clock.
//
// Each ping carries the local send time; the pong brings it back with the service's clock. Taking the
// service's time as lying at the midpoint of the round trip is exact when both directions take equally
// long, and off by half their difference otherwise; the sample with the shortest round trip has the
// least room for such a difference, so of the recent samples that one is used. The service counts in
// whole milliseconds and truncates, so its time lies half a millisecond after the value on average.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace engine::net::internal {

class ServerClock {
 public:
  using Micros = std::chrono::microseconds;

  void Reset();
  // A first, rough estimate: the service's time when the welcome left it, as if it took no time.
  void OnWelcome(std::int64_t serverMs, Micros now);
  // False (and ignored) for a pong whose send time is in the future or over a minute ago.
  bool OnPong(std::int64_t serverMs, Micros sentAt, Micros now);

  bool known() const { return offset_.has_value(); }
  std::size_t samples() const { return recent_.size(); }
  // The service's clock at local time `now`; `now` itself while nothing is known.
  Micros ServerNow(Micros now) const { return now + offset_.value_or(Micros::zero()); }
  Micros roundTrip() const;

 private:
  struct Sample {
    Micros roundTrip;
    Micros offset;
  };
  static constexpr std::size_t kWindow = 16;

  std::deque<Sample> recent_;
  std::optional<Micros> offset_;
};

}  // namespace engine::net::internal
