// The datagrams a client and a room server exchange before the transport's own connection request.
//
// A connection request makes the server's transport hold a peer slot, so it is admitted only from a
// source that has shown it receives what is sent to it: the client asks with a hello, the server answers
// with a cookie (a keyed hash of the client's address, port and a time slot, so the server keeps nothing
// per hello) and the client's connection request carries that cookie. A stranger sending requests from
// forged addresses never sees a cookie. The hello is padded to at least the size of every answer, so
// answering a forged one sends no more than came in.
//
// Both datagrams open with 0xFF 0xFF: as a transport header that is a compressed datagram to no peer,
// which neither end ever sends, so they cannot be taken for transport traffic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rooms::protocol::handshake {

inline constexpr std::size_t kHelloBytes = 32;
inline constexpr std::size_t kCookieBytes = 12;

// A connection request's data without a cookie: what a client from before cookies sends. Cookies are
// never zero.
inline constexpr std::uint32_t kNoCookie = 0;
// The disconnect data of a refused request whose cookie is stale or wrong (a server restarted with a new
// key, a slow client): a client asks for a fresh cookie and tries again. Outside the range of
// DisconnectCause, so an older client takes it as a lost link.
inline constexpr std::uint32_t kCookieRefused = 0x636b6965;

std::array<std::uint8_t, kHelloBytes> EncodeHello();
bool IsHello(std::span<const std::uint8_t> datagram);

std::array<std::uint8_t, kCookieBytes> EncodeCookie(std::uint32_t cookie);
// The cookie a server's answer carries; none for anything else (a zero cookie included).
std::optional<std::uint32_t> DecodeCookie(std::span<const std::uint8_t> datagram);

}  // namespace rooms::protocol::handshake
