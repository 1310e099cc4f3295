// A load run against a room server: rooms of two clients over real ENet, each client doing what a match
// does (a remote call about every 100 ms, its positions streamed at 20 Hz as one batch of poses, the
// master beginning a turn every 30 s through a compare-and-set on the room properties), measured from
// inside one process so send and receive times share one clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rooms/clock.h"
#include "transport/endpoint.h"

namespace rooms::load {

struct LoadSettings {
  transport::Endpoint server{"127.0.0.1", 5055};
  // A fleet's directory (http://HOST:PORT): each room asks it where to be made, as a private match's
  // creator does, and both its clients connect there; `server` and `ports` are not used.
  std::string directory;
  int ports = 1;  // consecutive server ports to spread rooms over (brevanta-rooms --hosts)
  int rooms = 100;
  Micros duration = std::chrono::seconds(10);
  int threads = 0;  // 0: chosen from the client count and the machine
  Micros call_interval = std::chrono::milliseconds(100);
  Micros stream_interval = std::chrono::milliseconds(50);
  int stream_objects = 1;  // poses in each client's stream batch (40 while the aiming line is out)
  Micros turn_interval = std::chrono::seconds(30);
  Micros setup_timeout = std::chrono::seconds(60);  // for every room to fill before measuring starts
  Micros drain = std::chrono::seconds(2);           // after the last send, for stragglers
};

struct Percentiles {
  double p50_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
};

struct LoadReport {
  int rooms_formed = 0;
  int clients = 0;
  double seconds = 0;
  std::uint64_t calls_sent = 0;
  std::uint64_t calls_received = 0;
  std::uint64_t streams_sent = 0;  // stream batches
  std::uint64_t streams_received = 0;
  std::uint64_t poses_received = 0;
  std::uint64_t turns_begun = 0;
  std::uint64_t property_events = 0;
  Percentiles call_latency;           // reliable relay, sender to the other client
  Percentiles stream_latency;         // unreliable relay
  std::uint64_t lost = 0;             // reliable calls never delivered (gaps and calls missing at the end)
  std::uint64_t reordered = 0;        // reliable calls delivered after a later one
  std::uint64_t failures = 0;         // disconnects, refused joins, server errors
  std::vector<std::string> problems;  // the first few, for the log
};

LoadReport RunLoad(const LoadSettings& settings);

}  // namespace rooms::load
