// rooms::Service: rooms, actors, matchmaking, properties, routing and the creation cache, independent of
// any transport.
//
// A transport reports peers coming and going and hands over their frames; the service answers through
// the Outbox. It is single-threaded: every call, Outbox calls included, happens on the caller's thread.
// Time comes only from the injected Clock; Tick() applies the time-to-live rules and must be called
// regularly (a transport's loop does it every few milliseconds; tests call it after moving the clock).
//
// The service trusts nothing a peer says about who it is: the sender of everything relayed is the actor
// the server attached to that peer, and a frame that does not decode, a flood, or a message only the
// server may send closes that peer with a cause. Other peers are not affected.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "protocol/message.h"
#include "rooms/clock.h"
#include "rooms/fleet.h"
#include "rooms/outbox.h"
#include "rooms/settings.h"

namespace rooms {

struct ServiceStats {
  std::size_t peers = 0;
  std::size_t rooms = 0;
  std::size_t actors = 0;  // active and inactive
  std::uint64_t frames_received = 0;
  std::uint64_t messages_sent = 0;
  std::uint64_t calls_relayed = 0;           // remote calls delivered, counted per recipient
  std::uint64_t stream_updates_relayed = 0;  // poses delivered, counted per recipient
  std::uint64_t stream_batches_relayed = 0;  // the messages that carried them, counted per recipient
  std::uint64_t peers_closed = 0;            // closed by the server, for any cause
  std::size_t memory_bytes = 0;  // estimated heap of rooms and connections (Settings::max_memory_bytes)
};

class Service {
 public:
  // With a `fleet` (which must outlive the service), a room made under a chosen name (a private code)
  // is made once the fleet has granted the name to this service, and is refused when another service
  // holds it (JoinError::kNameExists to a creation, kRoomClosed to a join-or-create, as a room taken by
  // others) or when the fleet cannot be asked (kUnavailable). Answers are taken in Tick.
  Service(const Clock& clock, Outbox& outbox, Settings settings = {}, Fleet* fleet = nullptr);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // A transport connection opened from `address` (the source host, without the port: limits per address
  // apply to every connection that gives the same one). Over max_peers it is closed at once with
  // kServerFull.
  void OnPeerConnected(PeerId peer, std::string_view address);
  void OnPeerConnected(PeerId peer) { OnPeerConnected(peer, {}); }
  // As OnPeerConnected, from a transport host that is full and holds `peer` past its capacity until the
  // service decides: the connection in no room that has been idle longest among the host's (those for
  // which `same_host` holds) makes way for it (kMadeWay), or, when every one of them is in a room,
  // `peer` is closed with kServerFull. Held connections then cost newcomers nothing.
  void OnPeerConnectedToFullHost(PeerId peer, std::string_view address,
                                 const std::function<bool(PeerId)>& same_host);
  // The transport lost the peer (it left or timed out): its actor becomes inactive when the room keeps
  // players, otherwise it leaves for good.
  void OnPeerDisconnected(PeerId peer);
  // One frame as received. Frames of unknown peers are ignored.
  void OnFrame(PeerId peer, std::span<const std::uint8_t> frame);
  // The transport refused a frame over the frame limit before reading it: closes the peer with
  // kMessageTooLarge, as an oversized frame handed to OnFrame would.
  void OnOversizedFrame(PeerId peer);
  // An already decoded message, counted against the same rate limit as frames.
  void OnMessage(PeerId peer, protocol::Message message);
  // Expire inactive actors, empty rooms and silent handshakes that are due at the clock's time; with a
  // fleet, act on its answers and report the load.
  void Tick();
  // Close every peer with kServerShutdown, all of them before any room relays a departure (none is
  // relayed at all), and turn away connections that arrive later.
  void Shutdown();

  ServiceStats stats() const;
  const Settings& settings() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rooms
