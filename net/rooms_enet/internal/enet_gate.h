// What an ENet host lets in, judged on each datagram before ENet acts on it (ENet's intercept hook).
//
// A connection request is admitted only with the cookie its source was given in answer to a hello
// (protocol/handshake.h), so requests from forged addresses never reach ENet and hold no slot. A
// request without a cookie (a client from before cookies) is turned away with kProtocolMismatch, one
// with a stale or wrong cookie with handshake::kCookieRefused, both in a disconnect sent without any
// peer behind it.
//
// ENet keeps a peer slot for every connection request it answers, and reassembles a fragmented packet
// up to its own size cap before the application sees any of it. Both are a lever for a stranger: fake
// requests fill the slots with half-open peers, and one announced 30 MiB frame makes the host buffer
// it. The gate drops a request past the caps on half-open peers (per source, per address, per host),
// resets half-open peers that do not finish their handshake in time, and names the peer of any
// datagram that announces a frame larger than the service accepts, so the server can close it with a
// cause (ENet, its packet cap set to that limit, refuses the fragment itself without buffering it,
// after the acknowledgements that lead the datagram). Host-thread only.
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "rooms/clock.h"
#include "rooms_enet/internal/cookie_jar.h"

namespace rooms::enet::internal {

struct GateSettings {
  std::size_t max_frame_bytes = 8 * 1024;
  std::size_t max_pending = 1024;             // half-open peers of the host
  std::size_t max_pending_per_address = 256;  // of one source address
  std::size_t max_pending_per_source = 2;     // of one source address and port
  Micros pending_timeout = std::chrono::seconds(3);
};

// What one datagram asks of ENet, as far as the gate cares. Malformed datagrams come back as asking
// nothing: ENet itself ignores them.
struct Datagram {
  std::uint16_t peer_id = 0;  // the slot it is for; ENET_PROTOCOL_MAXIMUM_PEER_ID: none yet
  bool connect_request = false;
  std::uint16_t outgoing_peer = 0;  // connect_request: the requester's own slot for this connection
  std::uint32_t connect_data = 0;   // connect_request: the request's data (its cookie)
  std::uint32_t largest_frame = 0;  // the largest total length a fragment in it announces
};
Datagram Inspect(std::span<const std::uint8_t> datagram, bool checksummed);

class Gate {
 public:
  Gate(const GateSettings& settings, const CookieJar& cookies) : settings_(settings), cookies_(cookies) {}

  // Whether ENet may handle the datagram the host has just received (host->receivedData).
  bool Admit(ENetHost& host);
  // Peers that announced an oversized frame since the last call.
  std::vector<ENetPeer*> TakeOversized();
  // Recounts the half-open peers and resets those older than the pending timeout. Walks every slot,
  // so it runs every few tens of milliseconds, not every round; between two sweeps the counts only
  // grow, which errs on the side of refusing.
  void Sweep(ENetHost& host, Micros now);

 private:
  static std::uint64_t Source(const ENetAddress& address) {
    return (static_cast<std::uint64_t>(address.host) << 16) | address.port;
  }

  // Answers the datagram's source directly on the host's socket.
  static void Answer(ENetHost& host, std::span<const std::uint8_t> datagram);
  // A disconnect for the requester's slot `outgoing_peer`, which ends its connection attempt with `data`.
  static void Refuse(ENetHost& host, std::uint16_t outgoing_peer, std::uint32_t data);

  GateSettings settings_;
  const CookieJar& cookies_;
  std::size_t pending_ = 0;
  std::unordered_map<enet_uint32, std::size_t> pending_by_address_;
  std::unordered_map<std::uint64_t, std::size_t> pending_by_source_;
  // Per slot: the half-open peer last seen in it (by its connect id), and since when.
  struct Seen {
    bool half_open = false;
    enet_uint32 connect_id = 0;
    Micros since{0};
  };
  std::vector<Seen> seen_;
  std::vector<ENetPeer*> oversized_;
};

}  // namespace rooms::enet::internal
