/*
 * Makes, parses and hashes the login text a device keeps. Parsing checks only the form; whether a
 * login is known is settled by hashing its secret and comparing that with a stored hash.
 */
#include "cloud/device_login.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "cloud/base64url.h"

namespace cloud {

namespace {

constexpr std::size_t kIdBytes = 16;
constexpr std::size_t kSecretBytes = 32;
// base64url without padding of 32 bytes.
constexpr std::size_t kSecretChars = 43;

std::string RandomBytes(std::size_t n) {
  std::string bytes(n, '\0');
  // RAND_bytes returns 1 only on success; going on after a failure could hand out a login made of
  // zero bytes.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
    throw std::runtime_error("no entropy for a device login");
  return bytes;
}

bool IsLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

DeviceLoginText NewDeviceLogin() {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string raw = RandomBytes(kIdBytes);
  DeviceLoginText login;
  for (const char byte : raw) {
    // A plain char may be negative, and shifting it would then index outside kHex.
    const auto b = static_cast<std::uint8_t>(byte);
    login.id += kHex[b >> 4];
    login.id += kHex[b & 0x0F];
  }
  login.secret = Base64UrlEncode(RandomBytes(kSecretBytes));
  return login;
}

std::optional<DeviceLoginText> ParseDeviceLogin(std::string_view text) {
  const std::size_t dot = text.find('.');
  // A missing dot gives npos, which fails here too. An accepted text has 32 + 1 + 43 = 76
  // characters.
  if (dot != 2 * kIdBytes || text.size() != dot + 1 + kSecretChars) return std::nullopt;
  const std::string_view id = text.substr(0, dot);
  const std::string_view secret = text.substr(dot + 1);
  if (!std::all_of(id.begin(), id.end(), IsLowerHex)) return std::nullopt;
  const std::optional<std::string> bytes = Base64UrlDecode(secret);
  if (!bytes || bytes->size() != kSecretBytes) return std::nullopt;
  return DeviceLoginText{std::string(id), std::string(secret)};
}

std::string HashDeviceSecret(std::string_view secret) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest.data());
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

bool SameDeviceSecretHash(std::string_view a, std::string_view b) {
  // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace cloud
