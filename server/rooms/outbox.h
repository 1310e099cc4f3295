// What the service needs from a transport: a way to send a message to a peer and to close a peer.
#pragma once

#include <cstdint>

#include "protocol/message.h"

namespace rooms {

// Chosen by the transport; never reused while the service may still hold it.
using PeerId = std::uint64_t;

class Outbox {
 public:
  virtual ~Outbox() = default;
  // Queue `message` for `peer` on protocol::ChannelFor(message). Must not call back into the service.
  virtual void Send(PeerId peer, const protocol::Message& message) = 0;
  // Close `peer` once what is queued for it has gone out. The service has already forgotten the peer and
  // sent it a DisconnectNotice; the transport reports no disconnect for it afterwards (if it does, the
  // service ignores it).
  virtual void Close(PeerId peer, protocol::DisconnectCause cause) = 0;
};

}  // namespace rooms
