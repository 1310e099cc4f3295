#pragma once
// One question to a fleet's directory (POST <url>/route): which room service serves this purpose. It
// runs on a thread of its own so the main loop never waits for HTTP; the answer is collected by polling.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace engine::net::internal {

struct DirectoryAnswer {
  std::string address;  // HOST:PORT; empty when there is none
  std::string error;    // why not, for the log
};

class DirectoryLookup {
 public:
  // `purpose` is "random", "create" or "join" (with `code`).
  DirectoryLookup(std::string url, std::string purpose, std::string code, std::string appId,
                  std::string appVersion);
  // Returns at once: a question still on its way ends on its own thread (within its timeouts) and its
  // answer is dropped.
  ~DirectoryLookup();
  DirectoryLookup(const DirectoryLookup&) = delete;
  DirectoryLookup& operator=(const DirectoryLookup&) = delete;

  // The answer once it has come; nothing before.
  std::optional<DirectoryAnswer> Poll();

 private:
  std::shared_ptr<std::atomic<bool>> done_;
  std::shared_ptr<DirectoryAnswer> answer_;
};

}  // namespace engine::net::internal
