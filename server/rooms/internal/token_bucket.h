// A rate limit: messages per peer, attempts per address, rooms per minute.
#pragma once

#include <algorithm>

#include "rooms/clock.h"

namespace rooms::internal {

class TokenBucket {
 public:
  explicit TokenBucket(double burst, Micros now) : tokens_(burst), last_(now) {}

  // Takes one token, refilling at `rate` per second up to `burst`. False when the bucket is empty.
  bool Take(Micros now, double rate, double burst) {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    tokens_ = std::min(burst, tokens_ + std::max(0.0, elapsed) * rate);
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
  }

  // Whether a Take at `now` would fail, without taking anything.
  bool Empty(Micros now, double rate, double burst) const {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    return std::min(burst, tokens_ + std::max(0.0, elapsed) * rate) < 1.0;
  }

  // Whether the bucket has refilled to `burst` by `now`, so that forgetting it changes nothing.
  bool Full(Micros now, double rate, double burst) const {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    return tokens_ + std::max(0.0, elapsed) * rate >= burst;
  }

 private:
  double tokens_;
  Micros last_;
};

}  // namespace rooms::internal
