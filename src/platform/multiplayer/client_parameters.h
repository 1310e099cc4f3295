#pragma once
// How the client treats its connection: logging, when an unanswering service counts as lost, and how
// fast it may send.

#include <cstdint>

#include "platform/log.h"

namespace engine::net {

struct ClientParameters {
  LogLevel logLevel = LogLevel::info;  // of the client's own logger ("<device>.net")
  // Resends of a reliable message made in the first, quick phase of retrying.
  int quickResendAttempts = 3;
  // Resends of a reliable message after which the connection counts as lost.
  int sentCountAllowance = 7;
  // The longest a connection may go unanswered before it counts as lost, in milliseconds.
  std::int64_t disconnectTimeoutMs = 10000;

  // Outgoing pace. The service closes a peer that sends faster than its own limit (120 messages a
  // second, bursts of 240, by default); the client stays below it: reliable messages over the pace
  // wait, in order, and stream messages share a smaller budget of their own. A stream message carries
  // every pose due in its frame, so the budget limits frames that stream, not streamed objects.
  double messagesPerSecond = 100.0;
  double messageBurst = 200.0;
  double streamMessagesPerSecond = 60.0;
};

// The three numbers of ENet's enet_peer_timeout(peer, limit, minimum, maximum). ENet ends a connection
// when its oldest unacknowledged reliable command is older than `maximumMs`, or older than `minimumMs`
// and retried so often that its retry timeout (doubled at each resend) has reached `limit` times its
// first value. The client parameters map onto them as:
//   maximumMs = disconnectTimeoutMs: never longer than the disconnect timeout;
//   limit     = 2^sentCountAllowance: the command has been resent sentCountAllowance times and the
//               last resend has gone unanswered too;
//   minimumMs = 500 ms x (2^quickResendAttempts - 1), capped at maximumMs: the time ENet's first
//               quickResendAttempts resends take at its initial round-trip estimate (500 ms), so a
//               fast link's rapid resends cannot end the connection before those have had their chance.
// Every value is at least 1, because ENet reads 0 as "use my default".
struct EnetPeerTimeouts {
  std::uint32_t limit = 0;
  std::uint32_t minimumMs = 0;
  std::uint32_t maximumMs = 0;
  friend bool operator==(const EnetPeerTimeouts&, const EnetPeerTimeouts&) = default;
};

EnetPeerTimeouts ToEnetPeerTimeouts(const ClientParameters& parameters);

}  // namespace engine::net
