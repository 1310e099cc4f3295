/*
 * Examines a received datagram before ENet handles it, and keeps count of half-open connections.
 * Inspect walks the datagram's commands without changing anything; Admit acts on what it found,
 * returning true to let ENet have the datagram and false when it was answered or dropped here.
 * Admit's counts are estimates that only grow, so Sweep must run regularly to replace them with a
 * recount of the host's peers and to reset handshakes that took too long. Peers announcing too
 * large a frame are collected for the caller to fetch with TakeOversized.
 */
#include "rooms_enet/internal/enet_gate.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "protocol/codec.h"
#include "protocol/handshake.h"

namespace rooms::enet::internal {

namespace {

// ENet's own table of fixed command sizes (protocol.c), from the wire structs it publishes.
std::size_t CommandSize(std::uint8_t command) {
  switch (command) {
    case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE:
      return sizeof(ENetProtocolAcknowledge);
    case ENET_PROTOCOL_COMMAND_CONNECT:
      return sizeof(ENetProtocolConnect);
    case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT:
      return sizeof(ENetProtocolVerifyConnect);
    case ENET_PROTOCOL_COMMAND_DISCONNECT:
      return sizeof(ENetProtocolDisconnect);
    case ENET_PROTOCOL_COMMAND_PING:
      return sizeof(ENetProtocolPing);
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
      return sizeof(ENetProtocolSendReliable);
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
      return sizeof(ENetProtocolSendUnreliable);
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
      return sizeof(ENetProtocolSendFragment);
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
      return sizeof(ENetProtocolSendUnsequenced);
    case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
      return sizeof(ENetProtocolBandwidthLimit);
    case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
      return sizeof(ENetProtocolThrottleConfigure);
    default:
      // Zero makes Inspect stop: without a size the start of the next command is unknown.
      return 0;
  }
}

// Copies because a field in a datagram may lie at any alignment. The caller checks the bounds and
// converts from network byte order.
template <class T>
T Read(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The states of a handshake a remote peer began; CONNECTING, an attempt of the host's own, is not
// among them.
bool HalfOpen(const ENetPeer& peer) {
  return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
         peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

}  // namespace

Datagram Inspect(std::span<const std::uint8_t> datagram, bool checksummed) {
  Datagram out;
  if (datagram.size() < sizeof(enet_uint16)) return out;
  const enet_uint16 header = ENET_NET_TO_HOST_16(Read<enet_uint16>(datagram.data()));
  const enet_uint16 flags = header & ENET_PROTOCOL_HEADER_FLAG_MASK;
  // The low 12 bits are the peer id, with the session and the flags above them: 0x8005 is peer 5
  // with a sent time, so its commands start at byte 4, or at byte 8 with a checksum.
  out.peer_id = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  // Nothing is compressed on our hosts; ENet drops such a datagram itself.
  if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return out;
  std::size_t at =
      (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
  if (checksummed) at += sizeof(enet_uint32);
  while (at + sizeof(ENetProtocolCommandHeader) <= datagram.size()) {
    const std::uint8_t command = datagram[at] & ENET_PROTOCOL_COMMAND_MASK;
    const std::size_t size = CommandSize(command);
    // An unknown or truncated command ends the walk, but what earlier commands set in the result
    // stays.
    if (size == 0 || at + size > datagram.size()) break;
    const std::uint8_t* body = datagram.data() + at;
    // Only the fixed part is skipped here; the cases below add the payload's length for commands
    // that carry one, or payload bytes would be read as commands.
    at += size;
    switch (command) {
      case ENET_PROTOCOL_COMMAND_CONNECT:
        out.connect_request = true;
        // The requester's own slot number, which Refuse needs to address its answer.
        out.outgoing_peer =
            ENET_NET_TO_HOST_16(Read<enet_uint16>(body + offsetof(ENetProtocolConnect, outgoingPeerID)));
        out.connect_data = ENET_NET_TO_HOST_32(Read<enet_uint32>(body + offsetof(ENetProtocolConnect, data)));
        break;
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        // The length is the sender's claim and needs no check: one past the end, say 500 in a
        // datagram of 100 bytes, fails the loop's condition and ends the walk.
        at += ENET_NET_TO_HOST_16(Read<enet_uint16>(body + offsetof(ENetProtocolSendReliable, dataLength)));
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        at += ENET_NET_TO_HOST_16(Read<enet_uint16>(body + offsetof(ENetProtocolSendUnreliable, dataLength)));
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        at +=
            ENET_NET_TO_HOST_16(Read<enet_uint16>(body + offsetof(ENetProtocolSendUnsequenced, dataLength)));
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        // The total is the whole frame's size, repeated in each fragment, so the first one to
        // arrive already reveals it. The maximum is kept because one datagram can carry fragments
        // of several frames.
        out.largest_frame = std::max<std::uint32_t>(
            out.largest_frame,
            ENET_NET_TO_HOST_32(Read<enet_uint32>(body + offsetof(ENetProtocolSendFragment, totalLength))));
        at += ENET_NET_TO_HOST_16(Read<enet_uint16>(body + offsetof(ENetProtocolSendFragment, dataLength)));
        break;
      default:
        break;
    }
  }
  return out;
}

bool Gate::Admit(ENetHost& host) {
  namespace handshake = protocol::handshake;
  const std::span<const std::uint8_t> received{host.receivedData, host.receivedDataLength};
  const ENetAddress& from = host.receivedAddress;
  if (handshake::IsHello(received)) {
    // The cookie is bound to the address and port the hello came from, the same pair Valid is
    // given later, so a client must connect from the socket that said hello.
    Answer(host,
           handshake::EncodeCookie(cookies_.Issue(from.host, from.port, CookieJar::WallTime::clock::now())));
    return false;
  }
  const Datagram datagram = Inspect(received, host.checksum != nullptr);
  if (datagram.largest_frame > settings_.max_frame_bytes) {
    // The id comes from the datagram, so it is checked before it indexes the peer array.
    if (datagram.peer_id < host.peerCount) {
      ENetPeer* peer = &host.peers[datagram.peer_id];
      // Only the peer at that address: a forged slot number must not close someone else.
      if (peer->address.host == host.receivedAddress.host &&
          peer->address.port == host.receivedAddress.port &&
          std::find(oversized_.begin(), oversized_.end(), peer) == oversized_.end()) {
        // Listed once, however many of its fragments arrive before TakeOversized.
        oversized_.push_back(peer);
      }
    }
    return true;
  }
  // A peer without a slot yet sends under the maximum peer id, and that is where ENet expects a
  // connection request.
  if (!datagram.connect_request || datagram.peer_id != ENET_PROTOCOL_MAXIMUM_PEER_ID) return true;
  // The cookie travels as the request's connect data. Issue never makes a zero, so zero means the
  // client took no part in the cookie exchange, and it gets a different cause than a wrong or
  // expired cookie.
  if (datagram.connect_data == handshake::kNoCookie) {
    Refuse(host, datagram.outgoing_peer,
           static_cast<std::uint32_t>(protocol::DisconnectCause::kProtocolMismatch));
    return false;
  }
  if (!cookies_.Valid(from.host, from.port, datagram.connect_data, CookieJar::WallTime::clock::now())) {
    Refuse(host, datagram.outgoing_peer, handshake::kCookieRefused);
    return false;
  }
  // Looking up a new address or source creates a count of zero, which stays until the next sweep
  // even if the request is dropped.
  std::size_t& by_address = pending_by_address_[host.receivedAddress.host];
  std::size_t& by_source = pending_by_source_[Source(host.receivedAddress)];
  // Over a limit the request is dropped without an answer. With a limit of 2 per source, counts 0
  // and 1 pass and 2 does not; ENet's client resends, and a resend after a sweep may find room.
  if (pending_ >= settings_.max_pending || by_address >= settings_.max_pending_per_address ||
      by_source >= settings_.max_pending_per_source) {
    return false;
  }
  // ENet may still ignore it (a resend, or no free slot): counted anyway until the next sweep.
  ++pending_;
  ++by_address;
  ++by_source;
  return true;
}

void Gate::Answer(ENetHost& host, std::span<const std::uint8_t> datagram) {
  // ENet's buffer takes a non-const pointer, but sending only reads it. The braces rely on the
  // field order of ENet's Unix headers, data before length.
  ENetBuffer buffer{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
  enet_socket_send(host.socket, &host.receivedAddress, &buffer, 1);
}

void Gate::Refuse(ENetHost& host, std::uint16_t outgoing_peer, std::uint32_t data) {
  // Addressed to the requester's slot, which takes a disconnect while it is still connecting whatever
  // its session: ENet ends the attempt with `data` as the disconnect's data. No acknowledgement is asked
  // for, and the answer is smaller than the request.
  if (outgoing_peer >= ENET_PROTOCOL_MAXIMUM_PEER_ID) return;
  ENetProtocolDisconnect disconnect{};
  disconnect.header.command =
      static_cast<enet_uint8>(static_cast<int>(ENET_PROTOCOL_COMMAND_DISCONNECT) |
                              static_cast<int>(ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED));
  disconnect.header.channelID = 0xFF;
  disconnect.data = ENET_HOST_TO_NET_32(data);
  std::array<std::uint8_t, sizeof(enet_uint16) + sizeof disconnect> datagram{};
  // The id is below the maximum here, so it leaves the session and flag bits clear. Without the
  // sent-time flag the header is two bytes, and the command follows directly.
  const enet_uint16 header = ENET_HOST_TO_NET_16(outgoing_peer);
  std::memcpy(datagram.data(), &header, sizeof header);
  std::memcpy(datagram.data() + sizeof header, &disconnect, sizeof disconnect);
  Answer(host, datagram);
}

std::vector<ENetPeer*> Gate::TakeOversized() {
  std::vector<ENetPeer*> out;
  // The swap empties the member, so a peer is handed over once per listing.
  out.swap(oversized_);
  return out;
}

void Gate::Sweep(ENetHost& host, Micros now) {
  // Counting starts from nothing, which also discards requests Admit counted but ENet ignored.
  pending_ = 0;
  pending_by_address_.clear();
  pending_by_source_.clear();
  seen_.resize(host.peerCount);
  for (std::size_t i = 0; i < host.peerCount; ++i) {
    ENetPeer& peer = host.peers[i];
    Seen& seen = seen_[i];
    if (!HalfOpen(peer)) {
      seen.half_open = false;
      continue;
    }
    // The connect id tells a new handshake in a reused slot from the one before, whose age it must
    // not inherit. Time runs from the sweep that first saw it: seen at second 1 with a timeout of
    // 3 seconds, it is reset by the first sweep from second 4 on.
    if (!seen.half_open || seen.connect_id != peer.connectID) {
      seen = Seen{true, peer.connectID, now};
    } else if (now - seen.since >= settings_.pending_timeout) {
      // Never connected, so ENet reports nothing for it: the slot is simply free again.
      enet_peer_reset(&peer);
      seen.half_open = false;
      continue;
    }
    ++pending_;
    ++pending_by_address_[peer.address.host];
    ++pending_by_source_[Source(peer.address)];
  }
}

}  // namespace rooms::enet::internal
