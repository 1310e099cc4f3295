/*
 * Builds and recognizes the two fixed-size datagrams of the handshake. Each is a five-byte magic
 * at the front of a zeroed array; a cookie follows its magic in four bytes and whatever is left
 * stays zero. The recognizers check the size first, so nothing is read past the end of a short
 * datagram.
 */
#include "protocol/handshake.h"

#include <algorithm>

namespace rooms::protocol::handshake {

namespace {

// The version byte lets a later handshake change its layout without being mistaken for this one.
constexpr std::uint8_t kVersion = 1;
constexpr std::array<std::uint8_t, 5> kHelloMagic = {0xFF, 0xFF, 'b', 'h', kVersion};
constexpr std::array<std::uint8_t, 5> kCookieMagic = {0xFF, 0xFF, 'b', 'c', kVersion};
static_assert(kHelloBytes >= kCookieBytes, "an answer must never be larger than the hello it answers");

bool StartsWith(std::span<const std::uint8_t> datagram, const std::array<std::uint8_t, 5>& magic) {
  return datagram.size() >= magic.size() && std::equal(magic.begin(), magic.end(), datagram.begin());
}

}  // namespace

std::array<std::uint8_t, kHelloBytes> EncodeHello() {
  std::array<std::uint8_t, kHelloBytes> out{};
  std::copy(kHelloMagic.begin(), kHelloMagic.end(), out.begin());
  return out;
}

bool IsHello(std::span<const std::uint8_t> datagram) {
  // A short one would make the answer an amplifier.
  return datagram.size() == kHelloBytes && StartsWith(datagram, kHelloMagic);
}

std::array<std::uint8_t, kCookieBytes> EncodeCookie(std::uint32_t cookie) {
  std::array<std::uint8_t, kCookieBytes> out{};
  std::copy(kCookieMagic.begin(), kCookieMagic.end(), out.begin());
  // Most significant byte first on any host: 0x01020304 puts 01 02 03 04 at offsets 5 to 8, and
  // offsets 9 to 11 stay zero. DecodeCookie shifts them back in the same order.
  for (int i = 0; i < 4; ++i)
    out[kCookieMagic.size() + i] = static_cast<std::uint8_t>(cookie >> (24 - 8 * i));
  return out;
}

std::optional<std::uint32_t> DecodeCookie(std::span<const std::uint8_t> datagram) {
  if (datagram.size() != kCookieBytes || !StartsWith(datagram, kCookieMagic)) return std::nullopt;
  std::uint32_t cookie = 0;
  for (int i = 0; i < 4; ++i) cookie = (cookie << 8) | datagram[kCookieMagic.size() + i];
  if (cookie == kNoCookie) return std::nullopt;
  return cookie;
}

}  // namespace rooms::protocol::handshake
