#pragma once
// One exchange at a time with the messaging service, which another thread may cut short.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace engine::push::internal {

struct Answer {
  int status = 0;  // 0: no answer (unreachable, cut short, timed out)
  std::string body;
  std::optional<int> retryAfterSeconds;
};

class Connection {
 public:
  // Nullptr when `server` is not HOST:PORT.
  static std::unique_ptr<Connection> Create(const std::string& server, std::chrono::seconds connectTimeout,
                                            std::chrono::seconds answerTimeout);
  ~Connection();

  // The bearer is sent in the Authorization header only, never in the path.
  Answer Post(const std::string& path, const std::string& bearer = {});
  Answer Get(const std::string& path, const std::string& bearer);
  // Cuts the exchange in progress short; safe from any thread.
  void Interrupt();

  struct Impl;

 private:
  explicit Connection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::push::internal
