// The fleet kept in Redis: this service's registration (its address and load, renewed by a heartbeat
// that expires) and its claims on room names, on a thread of its own so the service's thread never
// waits for Redis.
//
// A service whose heartbeat stops (killed, cut off) is gone from the directory when its registration
// expires, and its names are free from that moment. A graceful stop unregisters at once. When Redis
// comes back empty (restarted without persistence), the next heartbeat registers again and claims the
// names of the rooms still open here, so a friend typing a code still finds its creator.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "rooms/fleet.h"
#include "rooms/redis_connection.h"

namespace rooms {

struct RedisFleetSettings {
  std::string redis_host = "127.0.0.1";
  std::uint16_t redis_port = 6379;
  std::chrono::milliseconds heartbeat{1000};
  // How long a registration outlives its last heartbeat: a few heartbeats, so one slow beat is not a
  // death, and short enough that players are not sent to a dead service for long.
  std::chrono::milliseconds ttl{3000};
  // Longest wait for one Redis command (and for a connection): a claim answers kUnavailable after it.
  std::chrono::milliseconds redis_timeout{500};
  // Load changes are published at most this often between heartbeats.
  std::chrono::milliseconds min_report_interval{20};
};

class RedisFleet final : public Fleet {
 public:
  explicit RedisFleet(RedisFleetSettings settings);
  // Unregisters (the names are freed at once) and stops the thread.
  ~RedisFleet() override;
  RedisFleet(const RedisFleet&) = delete;
  RedisFleet& operator=(const RedisFleet&) = delete;

  // Starts heartbeating under `public_address` (HOST:PORT the directory hands to players), with the
  // peers the service takes as its capacity; until then claims are answered kUnavailable (nobody could
  // find the room).
  // `ports`: how many consecutive ports from the public one serve this service.
  void Start(std::string public_address, std::size_t capacity, std::size_t ports = 1);
  const std::string& id() const { return id_; }

  void Claim(Ticket ticket, const FleetPartition& partition, const std::string& name) override;
  void Release(const FleetPartition& partition, const std::string& name) override;
  std::vector<Answer> TakeAnswers() override;
  void ReportLoad(const FleetLoad& load) override;

 private:
  struct Job {
    bool claim = true;
    Ticket ticket = 0;
    std::string key;  // the name key
  };

  void Run(std::stop_token stop);
  bool Beat(const FleetLoad& load);
  void Unregister();

  const RedisFleetSettings settings_;
  std::string public_address_;  // set by Start, before the thread
  std::size_t capacity_ = 0;
  std::size_t ports_ = 1;
  const std::string id_;
  RedisConnection redis_;  // the worker's only, after Start

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Job> jobs_;
  std::vector<Answer> answers_;
  FleetLoad load_;
  bool load_changed_ = true;
  bool started_ = false;

  // The worker's own: the name keys granted and not released, claimed again after a lost registration.
  std::set<std::string> held_;
  bool registered_ = false;
  std::chrono::steady_clock::time_point next_sweep_{};
  std::jthread thread_;
};

}  // namespace rooms
