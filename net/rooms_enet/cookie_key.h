// The secret behind the handshake cookies a room server hands out (see ServerSettings::cookie_key).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rooms::enet {

using CookieKey = std::array<std::uint8_t, 16>;

// A key from the system's random source; none when it cannot be read.
std::optional<CookieKey> RandomCookieKey();
// A key written as 32 hexadecimal digits (surrounding white space ignored); none for anything else.
std::optional<CookieKey> ParseCookieKey(std::string_view text);

}  // namespace rooms::enet
