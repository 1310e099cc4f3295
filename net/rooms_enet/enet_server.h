// The room service on ENet: channel 0 reliable and ordered, channel 1 unreliable and sequenced.
//
// One ENet host holds at most 4095 peers (its protocol's peer id is 12 bits), and one host thread
// serves about two thousand at the match's pace before its rounds, and every peer's latency with them,
// grow. The server opens several hosts on consecutive ports (by default half the machine's cores), each
// served by a thread of its own and all feeding the one Service on the thread that calls Run, so players
// on different ports still meet in the same rooms. A host past its capacity refuses new peers with
// kServerFull and the client tries the next port, so load spreads instead of degrading everyone; once
// every host is full, a connection in no room that has been idle longest makes way for a newcomer. The
// threads are also how a busy server uses more than one core: ENet and the kernel's UDP path cost far
// more per message than the service's routing does. Past what one process carries, run several
// processes and route players to one of them: random rooms on any, private rooms on the process chosen
// by a hash of the room's name.
//
// What strangers can make a host hold is bounded before ENet acts on their datagrams: a connection
// request counts only with the cookie its source was sent (so forged sources hold nothing), then
// half-open connections per source, per address and per host (reset after pending_timeout), established
// peers per address, and frames over the service's frame limit, whose sender is closed with
// kMessageTooLarge before anything of the frame is buffered.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "rooms/clock.h"
#include "rooms/fleet.h"
#include "rooms/service.h"
#include "rooms/settings.h"
#include "rooms_enet/cookie_key.h"

namespace rooms::enet {

struct ServerSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 5055;  // the first host's port; 0 binds an ephemeral port for each host (tests)
  int hosts = 0;  // 0: DefaultHosts(); a default that finds a later port taken serves on those before it
  // Peers one host serves. A new one past it is refused with kServerFull while another host has room;
  // when every host is full it takes the place of the host's connection in no room that has been idle
  // longest (closed with kMadeWay), and is refused only when all of them are in rooms. ENet's other
  // slots (up to 4095) take the handshakes, the refusals and the peers closing.
  std::size_t peers_per_host = 2000;
  std::size_t max_peers_per_address = 256;  // established, per host
  std::size_t max_pending_per_host = 1024;  // half-open: a quarter of the slots, so most stay for peers
  std::size_t max_pending_per_address = 256;
  std::size_t max_pending_per_source = 2;  // one address and port
  Micros pending_timeout = std::chrono::seconds(3);
  // A peer heard nothing from for this long (not even an acknowledgement) is dropped; it is also ENet's
  // peer timeout maximum.
  Micros peer_timeout = std::chrono::seconds(10);
  // Longest wait for traffic before the service's time-to-live rules (and ENet's own timers) run again.
  Micros poll_interval = std::chrono::milliseconds(5);
  // Shortest time between two rounds of one host thread. Every ENet round walks all of the host's
  // peers, so with thousands of peers waking for each datagram costs more than the datagrams; gathering
  // a round's worth first trades a little latency for throughput. Zero: handle every datagram at once.
  Micros min_round = std::chrono::microseconds(250);
  // The handshake cookies' key. Processes that share a listening address (behind one balancer) need the
  // same one; none: a random key for this process.
  std::optional<CookieKey> cookie_key;
  // How often a statistics line is logged at info level; zero: never.
  Micros stats_interval = std::chrono::seconds(10);
};

// Half the machine's cores, from 1 to 8: each host thread wants a core, and the service thread and the
// kernel's UDP path want the rest.
int DefaultHosts();

class Server {
 public:
  // Binds every host; nullptr with `error` set when one cannot be bound. A `fleet` (see Service) must
  // outlive the server.
  static std::unique_ptr<Server> Create(const ServerSettings& settings, Settings service_settings,
                                        std::string& error, Fleet* fleet = nullptr);
  // Tells every peer the server is shutting down and closes the hosts.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The bound ports, one per host, in order.
  std::vector<std::uint16_t> ports() const;

  // Runs the service on the calling thread until `stop` is requested; the host threads run from Create
  // until destruction. Destroy the server on the thread that ran it, after Run has returned.
  void Run(std::stop_token stop);

  // Not synchronised: call it from the thread that runs the server, or when it is not running.
  ServiceStats stats() const;

 private:
  class Impl;
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rooms::enet
