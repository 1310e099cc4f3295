// Base64url without padding (RFC 4648 section 5), as tokens carry it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cloud {

std::string Base64UrlEncode(std::string_view bytes);
// Nullopt for a character outside the alphabet or an impossible length.
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace cloud
