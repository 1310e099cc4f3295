/*
 * Turns a source's address and port and a time slot into a 32-bit cookie under a secret key, and
 * obtains that key at random or from hexadecimal text. CookieJar holds the key as two 64-bit
 * words. Issue and Valid both go through Of, so checking a cookie means computing it again, and no
 * issued cookie is recorded.
 */
#include "rooms_enet/internal/cookie_jar.h"

#include <sys/random.h>

#include <bit>
#include <cctype>

namespace rooms::enet::internal {

namespace {

// Reads eight bytes, the last one first, so at[0] ends up lowest whatever the machine's byte
// order.
std::uint64_t LoadLittle(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// SipHash-2-4: a keyed hash made for short inputs, where a forger who sees any number of outputs still
// cannot compute the output for another input without the key.
std::uint64_t SipHash24(std::uint64_t k0, std::uint64_t k1, std::uint64_t m0, std::uint64_t m1) {
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  auto round = [&] {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  };
  auto absorb = [&](std::uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  };
  absorb(m0);
  absorb(m1);
  absorb(std::uint64_t{16} << 56);  // the message's length (16 bytes), no tail
  v2 ^= 0xff;
  round();
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace

}  // namespace rooms::enet::internal

namespace rooms::enet {

std::optional<CookieKey> RandomCookieKey() {
  CookieKey key{};
  std::size_t filled = 0;
  // getrandom may give fewer bytes than asked, so each turn continues after those filled; a
  // failure returns nothing rather than a partly filled key.
  while (filled < key.size()) {
    const ssize_t got = ::getrandom(key.data() + filled, key.size() - filled, 0);
    if (got <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(got);
  }
  return key;
}

std::optional<CookieKey> ParseCookieKey(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  CookieKey key{};
  if (text.size() != key.size() * 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = digit(text[2 * i]);
    const int low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // High digit first: "3f" gives 3 * 16 + 15 = 63.
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

}  // namespace rooms::enet

namespace rooms::enet::internal {

CookieJar::CookieJar(const CookieKey& key) : k0_(LoadLittle(key.data())), k1_(LoadLittle(key.data() + 8)) {}

std::int64_t CookieJar::SlotOf(WallTime now) {
  return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() / kSlot.count();
}

std::uint32_t CookieJar::Of(std::uint32_t host, std::uint16_t port, std::int64_t slot) const {
  // The address takes bits 16 to 47 and the port the 16 below, so two sources never share a value.
  const std::uint64_t source = (std::uint64_t{host} << 16) | port;
  const std::uint64_t hash = SipHash24(k0_, k1_, source, static_cast<std::uint64_t>(slot));
  // Folds both halves of the hash into 32 bits. Zero means no cookie in the handshake, so it
  // becomes 1, here rather than in Issue so that Valid agrees.
  const auto cookie = static_cast<std::uint32_t>(hash ^ (hash >> 32));
  return cookie == 0 ? 1 : cookie;
}

std::uint32_t CookieJar::Issue(std::uint32_t host, std::uint16_t port, WallTime now) const {
  return Of(host, port, SlotOf(now));
}

bool CookieJar::Valid(std::uint32_t host, std::uint16_t port, std::uint32_t cookie, WallTime now) const {
  const std::int64_t slot = SlotOf(now);
  // A cookie issued at second 29 belongs to slot 0 and passes until second 59; at second 60 the
  // slot is 2, and only slots 2 and 1 match.
  return cookie == Of(host, port, slot) || cookie == Of(host, port, slot - 1);
}

}  // namespace rooms::enet::internal
