// The secrets of push messaging: the registration token a copy of the game waits with (the service keeps
// only its hash), and the operator key that the send route asks for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// 256 random bits from the system's entropy source, in base64url.
std::string NewPushToken();
// The form a token is stored and looked up in: SHA-256 of its text, raw bytes. A token carries 256
// random bits, so an unsalted hash of it cannot be searched back.
std::string HashPushToken(std::string_view token);
// Whether `given` is `key`, in time that depends on neither's contents.
bool SameSecret(std::string_view given, std::string_view key);

// Reads `dataDir`/operator.key, or creates it (a new token, owner-only) when it does not exist. The file
// holds the key as one line of text, which the operator sends as the bearer of the send route. A file
// that others can read, or whose key is shorter than 32 characters or holds spaces, is refused.
std::optional<std::string> LoadOrCreateOperatorKey(const std::filesystem::path& dataDir, std::string& error);

}  // namespace cloud
