#include "cloud/internal/http_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cloud::internal {

namespace {

using Clock = std::chrono::steady_clock;

// The longest request head (request line and headers) a client may send.
constexpr std::size_t kMaxHeadBytes = 8192;
// The longest chunk-size line (with its extensions) of a chunked body.
constexpr std::size_t kMaxChunkLineBytes = 1024;
// How long a refused connection is drained before it is closed, so the refusal is read rather than
// lost to a reset while the client is still sending.
constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr int kEventsPerWait = 256;
// How long a worker waits for the next request on a kept-alive connection before handing it back.
constexpr int kFollowingWaitMs = 1;
constexpr std::uint64_t kListenTag = 0;
constexpr std::uint64_t kWakeTag = 1;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The position just past the line that begins at `from` (its "\n"), or npos while it has not arrived.
std::size_t LineEnd(std::string_view buffer, std::size_t from) {
  const std::size_t newline = buffer.find('\n', from);
  return newline == std::string_view::npos ? newline : newline + 1;
}

std::string PeerAddress(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  }
  return text;
}

// The front's own answers: refusals before any route has seen the request. The connection closes.
std::string Refusal(int status, std::string_view reason, std::string_view message) {
  const std::string body = "{\"error\":\"" + std::string(message) + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

struct Framing {
  enum class Result { Incomplete, Complete, Refused };
  Result result = Result::Incomplete;
  int status = 0;
  const char* reason = "";
  const char* message = "";

  static Framing Refuse(int status, const char* reason, const char* message) {
    return Framing{Result::Refused, status, reason, message};
  }
};

}  // namespace

struct Connection {
  enum class Phase { Idle, Head, Body, Busy, Draining };

  int fd = -1;
  std::string peer;
  std::string buffer;
  Phase phase = Phase::Idle;
  Clock::time_point deadline;

  // Where the current request stands in `buffer`.
  std::size_t headScan = 0;  // the head's end is searched for from here
  std::size_t headEnd = 0;   // 0 until the head is whole
  bool chunked = false;
  std::size_t contentLength = 0;
  enum class ChunkPhase { Size, Data, Trailer } chunkPhase = ChunkPhase::Size;
  std::size_t chunkPos = 0;   // the chunked body is parsed up to here
  std::size_t chunkSize = 0;  // of the chunk being read
  std::size_t bodyBytes = 0;  // the chunks' data so far
  std::size_t requestEnd = 0;
  // Set and cleared by the watching thread alone: while set, a worker owns every other member.
  bool busy = false;
  // A refusal a worker framed, for the watching thread to send.
  Framing refusal;

  void ResetRequest() {
    headScan = headEnd = contentLength = chunkPos = chunkSize = bodyBytes = requestEnd = 0;
    chunked = false;
    chunkPhase = ChunkPhase::Size;
  }
};

struct HttpFront::Impl {
  int listenFd = -1;
  int epollFd = -1;
  int wakeFd = -1;
  ConnectionLimits limits;
  std::size_t maxBodyBytes = 0;
  RequestServer serve;

  std::atomic<bool> stopping{false};
  bool listening = false;
  std::unordered_map<int, std::unique_ptr<Connection>> connections;
  std::unordered_map<std::string, int> perAddress;
  Clock::time_point nextSweep;
  Clock::time_point resumeAccepting;

  // Workers take complete requests from `work` and hand their connections back through `done`.
  std::mutex mutex;
  std::condition_variable workReady;
  std::deque<Connection*> work;
  std::vector<std::pair<Connection*, bool>> done;  // and whether to keep it
  bool workersStop = false;
  std::vector<std::thread> workers;

  // ---- the epoll thread ----

  void Watch(Connection& c) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = static_cast<std::uint64_t>(c.fd) + 2;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, c.fd, &event);
  }

  void Close(Connection& c) {
    epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    auto count = perAddress.find(c.peer);
    if (count != perAddress.end() && --count->second == 0) perAddress.erase(count);
    connections.erase(c.fd);
  }

  // Answers the front's own refusal and closes after a short drain.
  void RefuseAndClose(Connection& c, int status, const char* reason, const char* message) {
    const std::string answer = Refusal(status, reason, message);
    // Best effort: a small answer fits the socket's buffer; a client that reads nothing loses it.
    [[maybe_unused]] const ssize_t sent = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(c.fd, SHUT_WR);
    c.buffer.clear();
    c.buffer.shrink_to_fit();
    c.phase = Connection::Phase::Draining;
    c.deadline = Clock::now() + kDrainTime;
  }

  void Accept() {
    for (;;) {
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      const int fd =
          ::accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: stop accepting for a moment instead of spinning on the listener.
          epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
          listening = false;
          resumeAccepting = Clock::now() + std::chrono::milliseconds(100);
        }
        return;
      }
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      auto connection = std::make_unique<Connection>();
      Connection& c = *connection;
      c.fd = fd;
      c.peer = PeerAddress(address);
      c.deadline = Clock::now() + std::chrono::milliseconds(limits.idle_timeout_ms);
      connections.emplace(fd, std::move(connection));
      const int held = ++perAddress[c.peer];
      Watch(c);
      if (static_cast<int>(connections.size()) > limits.max_connections) {
        RefuseAndClose(c, 503, "Service Unavailable", "the service has too many connections; try again");
      } else if (held > limits.max_connections_per_address) {
        RefuseAndClose(c, 429, "Too Many Requests", "too many connections from this address");
      }
    }
  }

  // Finds where the request at the front of `c.buffer` ends, refusing it as soon as it cannot be one
  // the service would take.
  Framing Frame(Connection& c) {
    const std::string_view buffer = c.buffer;
    if (c.headEnd == 0) {
      // The head ends at its first empty line.
      const std::size_t crlf = buffer.find("\r\n\r\n", c.headScan);
      const std::size_t lf = buffer.find("\n\n", c.headScan);
      if (crlf != std::string_view::npos) c.headEnd = crlf + 4;
      if (lf != std::string_view::npos && (c.headEnd == 0 || lf + 2 < c.headEnd)) c.headEnd = lf + 2;
      if (c.headEnd == 0) {
        c.headScan = buffer.size() > 3 ? buffer.size() - 3 : 0;
        if (buffer.size() > kMaxHeadBytes)
          return Framing::Refuse(431, "Request Header Fields Too Large", "the request head is too large");
        return {};
      }
      if (c.headEnd > kMaxHeadBytes)
        return Framing::Refuse(431, "Request Header Fields Too Large", "the request head is too large");
      if (Framing refused = ReadHead(c, buffer.substr(0, c.headEnd));
          refused.result == Framing::Result::Refused)
        return refused;
      c.phase = Connection::Phase::Body;
      c.deadline = Clock::now() + std::chrono::milliseconds(limits.body_timeout_ms);
      c.chunkPos = c.headEnd;
    }
    if (!c.chunked) {
      if (buffer.size() - c.headEnd < c.contentLength) return {};
      c.requestEnd = c.headEnd + c.contentLength;
      return Framing{Framing::Result::Complete};
    }
    return FrameChunks(c);
  }

  Framing ReadHead(Connection& c, std::string_view head) {
    bool hasLength = false;
    bool hasEncoding = false;
    std::size_t at = LineEnd(head, 0);  // past the request line
    while (at < head.size()) {
      const std::size_t end = LineEnd(head, at);
      const std::string_view line = head.substr(at, end - at);
      at = end;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view name = line.substr(0, colon);
      const std::string_view value = Trim(line.substr(colon + 1));
      if (EqualsIgnoringCase(name, "Content-Length")) {
        if (value.empty() || value.size() > 18 ||
            !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
          return Framing::Refuse(400, "Bad Request", "the content length is not a number");
        const std::size_t length = std::stoull(std::string(value));
        if (hasLength && length != c.contentLength)
          return Framing::Refuse(400, "Bad Request", "the request has two content lengths");
        hasLength = true;
        c.contentLength = length;
      } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
        // Chunked is the one coding the service reads; anything else could frame the body
        // differently for the service than for a proxy in front of it.
        if (hasEncoding || !EqualsIgnoringCase(value, "chunked"))
          return Framing::Refuse(400, "Bad Request", "the only transfer coding taken is chunked");
        hasEncoding = true;
        c.chunked = true;
      }
    }
    if (hasLength && hasEncoding)
      return Framing::Refuse(400, "Bad Request", "a request is framed by its length or by chunks, not both");
    if (c.contentLength > maxBodyBytes)
      return Framing::Refuse(413, "Payload Too Large", "the request body is too large");
    return {};
  }

  Framing FrameChunks(Connection& c) {
    const std::string_view buffer = c.buffer;
    for (;;) {
      switch (c.chunkPhase) {
        case Connection::ChunkPhase::Size: {
          const std::size_t end = LineEnd(buffer, c.chunkPos);
          if (end == std::string_view::npos) {
            if (buffer.size() - c.chunkPos > kMaxChunkLineBytes)
              return Framing::Refuse(400, "Bad Request", "a chunk size line is too long");
            return {};
          }
          std::string_view line = buffer.substr(c.chunkPos, end - c.chunkPos);
          line = Trim(line.substr(0, std::min(line.find(';'), line.find('\n'))));
          if (line.empty() || line.size() > 15)
            return Framing::Refuse(400, "Bad Request", "a chunk size is not a number");
          std::size_t size = 0;
          for (const char ch : line) {
            const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
            if (digit < 0) return Framing::Refuse(400, "Bad Request", "a chunk size is not a number");
            size = size * 16 + static_cast<std::size_t>(digit);
          }
          c.chunkPos = end;
          if (size == 0) {
            c.chunkPhase = Connection::ChunkPhase::Trailer;
            break;
          }
          c.bodyBytes += size;
          if (c.bodyBytes > maxBodyBytes)
            return Framing::Refuse(413, "Payload Too Large", "the request body is too large");
          c.chunkSize = size;
          c.chunkPhase = Connection::ChunkPhase::Data;
          break;
        }
        case Connection::ChunkPhase::Data: {
          if (buffer.size() - c.chunkPos < c.chunkSize + 2) return {};
          c.chunkPos += c.chunkSize;
          const std::size_t end = LineEnd(buffer, c.chunkPos);
          if (end != c.chunkPos + 2 && end != c.chunkPos + 1)
            return Framing::Refuse(400, "Bad Request", "a chunk does not end where its size says");
          c.chunkPos = end;
          c.chunkPhase = Connection::ChunkPhase::Size;
          break;
        }
        case Connection::ChunkPhase::Trailer: {
          const std::size_t end = LineEnd(buffer, c.chunkPos);
          if (end == std::string_view::npos) {
            if (buffer.size() - c.headEnd > maxBodyBytes * 3 + kMaxHeadBytes)
              return Framing::Refuse(413, "Payload Too Large", "the request body is too large");
            return {};
          }
          const std::string_view line = buffer.substr(c.chunkPos, end - c.chunkPos);
          c.chunkPos = end;
          if (line == "\r\n" || line == "\n") {
            c.requestEnd = end;
            return Framing{Framing::Result::Complete};
          }
          break;
        }
      }
      // Tiny chunks inflate a body's framing; it may not grow much past the body it carries.
      if (c.chunkPos - c.headEnd > maxBodyBytes * 3 + kMaxHeadBytes)
        return Framing::Refuse(413, "Payload Too Large", "the request body is too large");
    }
  }

  // Frames what is buffered and hands a whole request to the workers.
  void Advance(Connection& c) {
    if (c.phase == Connection::Phase::Idle && !c.buffer.empty()) {
      c.phase = Connection::Phase::Head;
      c.deadline = Clock::now() + std::chrono::milliseconds(limits.head_timeout_ms);
    }
    if (c.phase != Connection::Phase::Head && c.phase != Connection::Phase::Body) return;
    const Framing framing = Frame(c);
    if (framing.result == Framing::Result::Refused) {
      RefuseAndClose(c, framing.status, framing.reason, framing.message);
    } else if (framing.result == Framing::Result::Complete) {
      epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
      c.phase = Connection::Phase::Busy;
      c.busy = true;
      {
        std::lock_guard lock(mutex);
        work.push_back(&c);
      }
      workReady.notify_one();
    }
  }

  void Read(Connection& c) {
    char chunk[16384];
    bool closed = false;
    for (;;) {
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        if (c.phase == Connection::Phase::Draining) continue;
        c.buffer.append(chunk, static_cast<std::size_t>(n));
        // Frame as the bytes come, so a body past the limit is refused before it is all held.
        Advance(c);
        // Handed to a worker (whose it now is) or refused.
        if (c.busy || c.phase == Connection::Phase::Draining) break;
        continue;
      }
      if (n == 0) closed = true;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
      break;
    }
    if (closed && !c.busy) Close(c);
  }

  // A connection back from its worker: served again, or watched for its next request.
  // A connection back from its worker, which has already framed whatever followed its last request:
  // watched for the rest, refused, or closed.
  void Returned(Connection* c, bool keepOpen) {
    c->busy = false;
    if (!keepOpen || stopping) return Close(*c);
    Watch(*c);
    if (c->refusal.result == Framing::Result::Refused) {
      const Framing refusal = c->refusal;
      c->refusal = {};
      return RefuseAndClose(*c, refusal.status, refusal.reason, refusal.message);
    }
    Advance(*c);
  }

  void Sweep(Clock::time_point now) {
    std::vector<Connection*> expired;
    for (auto& [fd, c] : connections) {
      if (!c->busy && c->deadline <= now) expired.push_back(c.get());
    }
    for (Connection* c : expired) {
      if (c->phase == Connection::Phase::Head || c->phase == Connection::Phase::Body) {
        RefuseAndClose(*c, 408, "Request Timeout", "the request did not arrive in time");
      } else {
        Close(*c);
      }
    }
  }

  void Loop() {
    epoll_event events[kEventsPerWait];
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (!listening && !stopping && now >= resumeAccepting) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = kListenTag;
        listening = epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &event) == 0;
      }
      if (now >= nextSweep) {
        Sweep(now);
        nextSweep = now + std::chrono::milliseconds(50);
      }
      if (stopping) {
        if (listening) epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
        listening = false;
        std::vector<Connection*> waiting;
        for (auto& [fd, c] : connections) {
          if (!c->busy) waiting.push_back(c.get());
        }
        for (Connection* c : waiting) Close(*c);
        if (connections.empty()) return;
      }
      const int n = epoll_wait(epollFd, events, kEventsPerWait, 50);
      for (int i = 0; i < n; ++i) {
        const std::uint64_t tag = events[i].data.u64;
        if (tag == kListenTag) {
          if (!stopping) Accept();
        } else if (tag == kWakeTag) {
          std::uint64_t count = 0;
          [[maybe_unused]] const ssize_t r = ::read(wakeFd, &count, sizeof count);
        } else {
          auto found = connections.find(static_cast<int>(tag - 2));
          if (found == connections.end()) continue;
          Connection& c = *found->second;
          if (!c.busy) Read(c);
        }
      }
      std::vector<std::pair<Connection*, bool>> back;
      {
        std::lock_guard lock(mutex);
        back.swap(done);
      }
      for (const auto& [c, keep] : back) Returned(c, keep);
    }
  }

  // ---- the workers ----

  void Work() {
    for (;;) {
      Connection* c = nullptr;
      {
        std::unique_lock lock(mutex);
        workReady.wait(lock, [&] { return workersStop || !work.empty(); });
        if (work.empty()) return;
        c = work.front();
        work.pop_front();
      }
      bool keepOpen = Serve(*c);
      // A client that keeps its connection usually sends its next request as soon as it has read the
      // answer: the worker waits a moment for it and serves it at once, which spares the request two
      // trips through the watching thread. Anything slower goes back to being watched.
      while (keepOpen && !stopping) {
        c->buffer.erase(0, c->requestEnd);
        c->ResetRequest();
        c->phase = Connection::Phase::Idle;
        c->deadline = Clock::now() + std::chrono::milliseconds(limits.idle_timeout_ms);
        if (!ReadFollowing(*c, keepOpen)) break;
        c->phase = Connection::Phase::Head;
        c->deadline = Clock::now() + std::chrono::milliseconds(limits.head_timeout_ms);
        const Framing framing = Frame(*c);
        if (framing.result == Framing::Result::Complete) {
          keepOpen = Serve(*c);
          continue;
        }
        if (framing.result == Framing::Result::Refused) c->refusal = framing;
        break;
      }
      {
        std::lock_guard lock(mutex);
        done.emplace_back(c, keepOpen);
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t w = ::write(wakeFd, &one, sizeof one);
    }
  }

  bool Serve(Connection& c) {
    try {
      return serve(c.fd, std::string_view(c.buffer).substr(0, c.requestEnd));
    } catch (const std::exception& e) {
      spdlog::error("serving a request from {} failed: {}", c.peer, e.what());
      return false;
    }
  }

  // Bytes that arrive within a moment of the answer; false when none did. A closed connection clears
  // `keepOpen`.
  bool ReadFollowing(Connection& c, bool& keepOpen) {
    pollfd in{c.fd, POLLIN, 0};
    if (::poll(&in, 1, kFollowingWaitMs) <= 0) return false;
    char chunk[16384];
    bool got = false;
    while (c.buffer.size() < kMaxHeadBytes + maxBodyBytes * 3) {
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        c.buffer.append(chunk, static_cast<std::size_t>(n));
        got = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) keepOpen = false;
      break;
    }
    return got && keepOpen;
  }
};

HttpFront::HttpFront(int listenFd, const ConnectionLimits& limits, std::size_t maxBodyBytes, int threads,
                     RequestServer serve)
    : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.listenFd = listenFd;
  impl.limits = limits;
  impl.maxBodyBytes = maxBodyBytes;
  impl.serve = std::move(serve);
  impl.epollFd = epoll_create1(EPOLL_CLOEXEC);
  impl.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  assert(impl.epollFd >= 0 && impl.wakeFd >= 0);
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeTag;
  epoll_ctl(impl.epollFd, EPOLL_CTL_ADD, impl.wakeFd, &wake);
  for (int i = 0; i < std::max(1, threads); ++i) impl.workers.emplace_back([&impl] { impl.Work(); });
}

HttpFront::~HttpFront() {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    impl.workersStop = true;
  }
  impl.workReady.notify_all();
  for (std::thread& worker : impl.workers) worker.join();
  for (auto& [fd, c] : impl.connections) ::close(fd);
  ::close(impl.listenFd);
  ::close(impl.epollFd);
  ::close(impl.wakeFd);
}

void HttpFront::Run() {
  impl_->Loop();
}

void HttpFront::Stop() {
  impl_->stopping = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(impl_->wakeFd, &one, sizeof one);
}

}  // namespace cloud::internal
