// The fleet's directory: a small HTTP service, run as `brevanta-rooms directory`, that tells a player
// which room service to connect to. It keeps nothing of its own (everything is in Redis), so several
// can serve one fleet behind any HTTP balancer.
//
//   GET  /services  {"services": [{"id", "address", "load", "peers", "rooms", "capacity"}]}, the live ones
//   POST /route     {"purpose": "random" | "create" | "join", "code": "1234" (join), "app": ..., "version":
//   ...}
//                   answers {"address": "HOST:PORT"}
//
// A random searcher is sent where the previous one went (so the two meet), else to a service with a
// random room waiting, else to the least loaded; a creator to the least loaded; a friend to the
// service that holds the code. A code nobody holds gets a live service too, chosen by a keyed hash of
// the code, so the answer says nothing a join there would not: guesses stay bounded by the services'
// own limits on failed joins.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace rooms {

struct DirectorySettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 5070;  // 0: one of the kernel's choosing
  std::string redis_host = "127.0.0.1";
  std::uint16_t redis_port = 6379;
  std::chrono::milliseconds redis_timeout{500};
  // How long the service chosen for a random searcher waits for the next searcher to be sent there.
  std::chrono::milliseconds slot_ttl{10000};
  int threads = 8;
};

class Directory {
 public:
  // Binds; nullptr with `error` set when it cannot.
  static std::unique_ptr<Directory> Create(const DirectorySettings& settings, std::string& error);
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  std::uint16_t port() const;
  // Serves until Stop.
  void Run();
  // From any thread.
  void Stop();

 private:
  class Impl;
  explicit Directory(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rooms
