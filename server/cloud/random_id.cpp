/*
 * Makes ids from OpenSSL's random bytes, a UUID for identities and a decimal number for social
 * accounts, and throws when no random bytes can be had.
 */
#include "cloud/random_id.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace cloud {

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> RandomBytes() {
  std::array<std::uint8_t, N> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1) throw std::runtime_error("no entropy for an id");
  return bytes;
}

}  // namespace

std::string NewIdentityId() {
  auto b = RandomBytes<16>();
  // These two lines set the version 4 and variant bits of a UUID and keep the other bits random:
  // 0xAB becomes 0x4B in byte 6, and 0xFF becomes 0xBF in byte 8.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string NewSocialUserId() {
  const auto b = RandomBytes<8>();
  std::uint64_t value = 0;
  for (const std::uint8_t byte : b) value = (value << 8) | byte;
  // 16 digits; the modulo's bias (one part in two thousand) matters nothing for an id.
  constexpr std::uint64_t kLow = 1'000'000'000'000'000ULL;
  // Adding kLow after the modulo keeps the first digit from being zero.
  return std::to_string(kLow + value % (9 * kLow));
}

}  // namespace cloud
