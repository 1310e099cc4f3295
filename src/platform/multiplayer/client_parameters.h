#pragma once
// How the client treats its connection: logging, when an unanswering service counts as lost, and how
// fast it may send.

#include <cstdint>

#include "platform/log.h"

namespace engine::net {

struct ClientParameters {
  LogLevel logLevel = LogLevel::info;  // of the client's own logger ("<device>.net")
  // Resends of a reliable message made in the first, quick phase of retrying (ENet paces its resends
  // itself; see EnetPeerTimeouts).
  int quickResendAttempts = 3;
  // Resends of a reliable message ENet allows; they never end a connection before the disconnect
  // timeout (see EnetPeerTimeouts).
  int sentCountAllowance = 7;
  // The longest a connection may go unanswered before it counts as lost, in milliseconds: the one rule
  // of when an unanswering service is reported (kTimeout).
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
//   maximumMs = minimumMs = disconnectTimeoutMs: the disconnect timeout alone says when an unanswering
//               service counts as lost. A lower minimum let the resend limit end a fast link early (on
//               loopback seven resends take about eleven seconds of a thirty-second timeout);
//   limit     = 2^sentCountAllowance, which with the minimum at the timeout can end nothing sooner.
// ENet looks at its timeouts only at its doubling resend times, so on its own it ends a dead link up to
// twice the timeout late; the transport closes a connection that has heard nothing for the whole
// timeout at that time (ENet's keepalive pings make a live service answer at least every half second).
// `quickResendAttempts` is kept for the callers that set it: ENet's resend pace is its own.
// Every value is at least 1, because ENet reads 0 as "use my default".
struct EnetPeerTimeouts {
  std::uint32_t limit = 0;
  std::uint32_t minimumMs = 0;
  std::uint32_t maximumMs = 0;
  friend bool operator==(const EnetPeerTimeouts&, const EnetPeerTimeouts&) = default;
};

EnetPeerTimeouts ToEnetPeerTimeouts(const ClientParameters& parameters);

}  // namespace engine::net
