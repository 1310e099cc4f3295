// The server's half of the handshake cookie (protocol/handshake.h): a keyed hash of the source's
// address and port and the time slot, so nothing is kept per hello and a forged source cannot make one.
//
// The slot comes from the wall clock, so processes given the same key agree on it. A cookie is accepted
// in its own slot and the next, so it stays good for at least one whole slot after it was issued, longer
// than a client keeps reusing it. The key is a secret: never log it.
#pragma once

#include <chrono>
#include <cstdint>

#include "rooms_enet/cookie_key.h"

namespace rooms::enet::internal {

class CookieJar {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  static constexpr std::chrono::seconds kSlot{30};

  explicit CookieJar(const CookieKey& key);

  // Never zero (protocol::handshake::kNoCookie).
  std::uint32_t Issue(std::uint32_t host, std::uint16_t port, WallTime now) const;
  bool Valid(std::uint32_t host, std::uint16_t port, std::uint32_t cookie, WallTime now) const;

 private:
  std::uint32_t Of(std::uint32_t host, std::uint16_t port, std::int64_t slot) const;
  static std::int64_t SlotOf(WallTime now);

  std::uint64_t k0_;
  std::uint64_t k1_;
};

}  // namespace rooms::enet::internal
