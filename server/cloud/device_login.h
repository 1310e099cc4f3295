// The stand-in network's long-lived logins: what a device keeps so its player is logged in again at the
// next start without typing the password. The text a device holds is "<id>.<secret>"; the service stores
// the id with a SHA-256 of the secret only, so a copy of its database logs nobody in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cloud {

struct DeviceLoginText {
  std::string id;      // 32 hex digits
  std::string secret;  // base64url of 32 random bytes
  std::string text() const { return id + "." + secret; }
};

DeviceLoginText NewDeviceLogin();
// Nullopt unless `text` has exactly the form NewDeviceLogin makes.
std::optional<DeviceLoginText> ParseDeviceLogin(std::string_view text);
// Raw bytes of the SHA-256 of the secret.
std::string HashDeviceSecret(std::string_view secret);
// Constant-time comparison of two hashes.
bool SameDeviceSecretHash(std::string_view a, std::string_view b);

}  // namespace cloud
