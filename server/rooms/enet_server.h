// The room service on ENet: channel 0 reliable and ordered, channel 1 unreliable and sequenced.
//
// One ENet host holds at most 4095 peers (its protocol's peer id is 12 bits). To go past that the server
// opens several hosts on consecutive ports, all feeding the one Service, so players on different ports
// still meet in the same rooms; clients spread over the ports (the load tool picks them round-robin).
// Beyond what one process and core can carry, run several processes and put a matchmaking front in
// front of them that hands each client a server address.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "rooms/clock.h"
#include "rooms/service.h"
#include "rooms/settings.h"

namespace rooms::enet {

struct ServerSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 5055;  // the first host's port; 0 binds an ephemeral port for each host (tests)
  int hosts = 1;
  std::size_t peers_per_host = 4095;
  // A peer that stops acknowledging is dropped after this (ENet's peer timeout maximum).
  Micros peer_timeout = std::chrono::seconds(10);
  // Longest wait for traffic before the service's time-to-live rules run again.
  Micros poll_interval = std::chrono::milliseconds(5);
  // Shortest time between two rounds. Every ENet service round walks all of a host's peers, so with
  // thousands of peers waking for each datagram costs more than the datagrams; gathering a round's worth
  // first trades at most this much latency for far more throughput. Zero: handle every datagram at once.
  Micros min_round = std::chrono::microseconds(1000);
  // How often a statistics line is logged at info level; zero: never.
  Micros stats_interval = std::chrono::seconds(10);
};

class Server {
 public:
  // Binds every host; nullptr with `error` set when one cannot be bound.
  static std::unique_ptr<Server> Create(const ServerSettings& settings, Settings service_settings,
                                        std::string& error);
  // Tells every peer the server is shutting down and closes the hosts.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The bound ports, one per host, in order.
  std::vector<std::uint16_t> ports() const;

  // Serves until `stop` is requested. Everything else on this object must happen on the same thread
  // (or before Run starts and after it returns).
  void Run(std::stop_token stop);
  // One round: wait up to the poll interval for traffic, handle it, run the time rules, send.
  void Poll();

  ServiceStats stats() const;

 private:
  class Impl;
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rooms::enet
