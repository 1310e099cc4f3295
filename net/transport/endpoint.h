// "HOST:PORT" as the command lines take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rooms::transport {

struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
};

// Splits at the last ':'; the port must be a decimal number up to 65535. Nothing is resolved here.
std::optional<Endpoint> ParseEndpoint(std::string_view text);

}  // namespace rooms::transport
