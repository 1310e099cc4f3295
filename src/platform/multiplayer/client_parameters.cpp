#include "platform/multiplayer/client_parameters.h"

#include <algorithm>

namespace engine::net {

EnetPeerTimeouts ToEnetPeerTimeouts(const ClientParameters& parameters) {
  // Clamped so that no setting can overflow a 32-bit ENet field or turn into ENet's "0 = default".
  const int allowance = std::clamp(parameters.sentCountAllowance, 1, 20);
  const auto timeout =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(parameters.disconnectTimeoutMs, 1, 3'600'000));
  return EnetPeerTimeouts{std::uint32_t{1} << allowance, timeout, timeout};
}

}  // namespace engine::net
