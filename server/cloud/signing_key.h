// The secret the service signs its tokens with. It lives in the data folder, is generated on first start
// with owner-only permissions, and is never built into the program or written to a log.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cloud {

using SigningKey = std::array<std::uint8_t, 32>;

// Reads `dataDir`/signing.key, or creates it from the system's entropy source when it does not exist.
// A key file that is readable by others, or of the wrong size, is refused (nullopt and `error`).
std::optional<SigningKey> LoadOrCreateSigningKey(const std::filesystem::path& dataDir, std::string& error);

}  // namespace cloud
