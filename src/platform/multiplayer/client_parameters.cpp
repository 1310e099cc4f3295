#include "platform/multiplayer/client_parameters.h"

#include <algorithm>

namespace engine::net {

namespace {
// ENet's first retry timeout before it has measured the link (ENET_PEER_DEFAULT_ROUND_TRIP_TIME).
constexpr std::int64_t kInitialRoundTripMs = 500;
}  // namespace

EnetPeerTimeouts ToEnetPeerTimeouts(const ClientParameters& parameters) {
  // Clamped so that no setting can overflow a 32-bit ENet field or turn into ENet's "0 = default".
  const int allowance = std::clamp(parameters.sentCountAllowance, 1, 20);
  const int quick = std::clamp(parameters.quickResendAttempts, 0, 12);
  const std::int64_t maximum = std::clamp<std::int64_t>(parameters.disconnectTimeoutMs, 1, 3'600'000);
  const std::int64_t minimum =
      std::clamp<std::int64_t>(kInitialRoundTripMs * ((std::int64_t{1} << quick) - 1), 1, maximum);
  return EnetPeerTimeouts{std::uint32_t{1} << allowance, static_cast<std::uint32_t>(minimum),
                          static_cast<std::uint32_t>(maximum)};
}

}  // namespace engine::net
