#pragma once
// A Redis server of the test's own: Debian's redis-server on a free loopback port, its folder a
// temporary one, nothing written to disk (no snapshots, no append log), stopped with the object.
// Restart() stops it and starts a new one on the same port, empty, as a Redis without persistence comes
// back.
//
//   support::RedisProgram redis;
//   ASSERT_TRUE(redis.started()) << redis.Log();
//   support::RoomsProgram rooms({"--redis", redis.address()});

#include <cstdint>
#include <memory>
#include <string>

#include "support/program.h"
#include "support/temp_folder.h"

namespace support {

class RedisProgram {
 public:
  RedisProgram();
  bool started() const { return port_ != 0 && program_ != nullptr; }
  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const { return program_ != nullptr ? program_->Log() : std::string(); }
  // Stops it at once (SIGKILL) and waits: Redis is gone, the port refuses.
  void Kill();
  // Kills it and starts an empty one on the same port; false when it did not come up.
  bool Restart();

 private:
  bool Launch(std::uint16_t port);

  TempFolder folder_;
  std::unique_ptr<Program> program_;
  std::uint16_t port_ = 0;
};

}  // namespace support
