// The service's front door: one thread watches every connection (epoll) and reads each request whole,
// head and body, before a worker sees it. A worker therefore serves requests, never connections, so
// idle keep-alive connections, clients that drip their bytes and bodies larger than the limit (however
// they are framed) cost a socket and a timer, not a thread. Requests that wait on purpose (a long
// poll) still hold a worker while they wait: give the service more threads than such requests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/settings.h"

namespace cloud::internal {

// Serves one complete request (`request` holds exactly its bytes) on the non-blocking socket `fd`,
// writing the whole answer (waiting for the socket as it must). False when the connection is to be
// closed.
using RequestServer = std::function<bool(int fd, std::string_view request)>;

class HttpFront {
 public:
  // `listenFd` is bound and listening; the front owns it from now on.
  HttpFront(int listenFd, const ConnectionLimits& limits, std::size_t maxBodyBytes, int threads,
            RequestServer serve);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Serves until Stop, then returns once the requests being served have been answered.
  void Run();
  // Safe from any thread, before, during or after Run.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud::internal
