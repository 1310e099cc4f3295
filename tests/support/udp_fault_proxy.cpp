/*
 * One thread polls a listening socket, a socket per client session and an eventfd that tells it to
 * stop. An arriving datagram is matched to its session, judged against the settings of its
 * direction, and either dropped or queued with a due time. Due datagrams then leave from the
 * session's socket towards the service, or from the listening socket towards the client. Sessions
 * and the queue belong to that thread and take no lock; settings, counts and the random generator
 * are used under a mutex, since callers change or read the first two while it runs.
 */
#include "support/udp_fault_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <queue>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

// Larger than anything ENet sends (its MTU is 1392 bytes); a longer datagram is cut, as a link would.
constexpr std::size_t kMaxDatagram = 2048;
// Datagrams taken from one socket per wake-up, so one busy client cannot starve the others.
constexpr int kReadsPerSocket = 64;
// The longest the thread sleeps with nothing due: how soon idle sessions are noticed.
constexpr int kLongestSleepMs = 200;

bool IsLoopback(const in_addr& address) {
  return (ntohl(address.s_addr) >> 24) == 127;
}

std::optional<in_addr> LoopbackAddress(const std::string& dotted) {
  in_addr address{};
  if (inet_pton(AF_INET, dotted.c_str(), &address) != 1 || !IsLoopback(address)) return std::nullopt;
  return address;
}

// Address in the upper bits, port in the low 16, so two different sources cannot share a key. Both
// stay in network byte order, which is enough for comparing and hashing.
std::uint64_t KeyOf(const sockaddr_in& address) {
  return (static_cast<std::uint64_t>(address.sin_addr.s_addr) << 16) | address.sin_port;
}

// Returns a bound descriptor the caller must close, or -1 with `error` filled in, so `error` must
// not be null. Port 0 lets the kernel choose. The socket has to be non-blocking: the read loops go
// on until recvfrom has nothing left, and would otherwise hang the thread there.
int OpenSocket(in_addr address, std::uint16_t port, std::string* error) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr = address;
  bound.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    *error = std::string("bind ") + text + ":" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

class UdpFaultProxy::Impl {
 public:
  Impl(const FaultProxyOptions& options, sockaddr_in upstream, std::optional<in_addr> firstSource)
      : options_(options), upstream_(upstream), firstSource_(firstSource), random_(options.seed) {
    faults_[kToService] = options.toService;
    faults_[kToClient] = options.toClient;
  }

  // Also cleans up after a Start that failed halfway, when there is no thread and some descriptors
  // are still -1. The write makes poll return at once; the join must come before the closes, as
  // the thread uses these descriptors and `sessions_` without a lock.
  ~Impl() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
      thread_.join();
    }
    for (auto& [fd, session] : sessions_) close(fd);
    if (listen_ >= 0) close(listen_);
    if (wake_ >= 0) close(wake_);
  }

  bool Start(std::string* error) {
    listen_ = OpenSocket(LoopbackAddress("127.0.0.1").value(), options_.listenPort, error);
    if (listen_ < 0) return false;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Asks for the port actually bound, which differs from the requested one when that was 0.
    getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
      *error = std::string("eventfd: ") + std::strerror(errno);
      return false;
    }
    // Started last, because the thread reads `listen_` and `wake_` without a lock and so needs
    // them set beforehand.
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  std::uint16_t port() const { return port_; }

  void SetFaults(const FaultSettings& toService, const FaultSettings& toClient) {
    // Both directions change under one lock, so no datagram is judged between the two assignments.
    std::lock_guard lock(mutex_);
    faults_[kToService] = toService;
    faults_[kToClient] = toClient;
  }

  FaultCounts counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
  }

 private:
  enum Direction { kToService = 0, kToClient = 1 };

  struct Session {
    sockaddr_in client{};
    Clock::time_point lastHeard{};
  };

  struct Waiting {
    Clock::time_point due;
    std::uint64_t order = 0;  // arrival order, so equal due times keep it
    int fd = -1;              // the socket to send from
    sockaddr_in to{};
    std::vector<std::uint8_t> bytes;
    // Used through std::greater, this puts the earliest due time at the top of the queue. Due at 5
    // ms with order 7 leaves before due at 8 ms with order 3; at equal times the lower order goes
    // first.
    bool operator>(const Waiting& other) const {
      return due != other.due ? due > other.due : order > other.order;
    }
  };

  void Run() {
    std::vector<pollfd> polled;
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    while (true) {
      // Rebuilt on each pass because sessions open and close in between. A session made further
      // down is first polled on the next pass.
      polled.clear();
      polled.push_back({wake_, POLLIN, 0});
      polled.push_back({listen_, POLLIN, 0});
      for (const auto& [fd, session] : sessions_) polled.push_back({fd, POLLIN, 0});
      int timeoutMs = kLongestSleepMs;
      if (!waiting_.empty()) {
        // Rounded up, since a remainder of 0.4 ms cut to 0 would make poll return immediately and
        // spin until the datagram is due. So 12.3 ms sleeps 13, an overdue datagram gives 0, and
        // 900 ms is capped at 200.
        const auto until = std::chrono::ceil<std::chrono::milliseconds>(waiting_.top().due - Clock::now());
        timeoutMs = static_cast<int>(std::clamp<std::int64_t>(until.count(), 0, kLongestSleepMs));
      }
      // An interrupted poll falls through harmlessly: `revents` was set to 0 above, so nothing
      // reads as ready and only the timed work is done.
      if (poll(polled.data(), polled.size(), timeoutMs) < 0 && errno != EINTR) break;
      if (polled[0].revents & POLLIN) return;
      const Clock::time_point now = Clock::now();
      if (polled[1].revents & POLLIN) FromClients(buffer, now);
      for (std::size_t i = 2; i < polled.size(); ++i) {
        if (polled[i].revents & POLLIN) FromService(polled[i].fd, buffer, now);
      }
      // Reads the clock again, to include datagrams that fell due while the sockets were being
      // read. One queued with no wait goes out in this same pass.
      SendDue(Clock::now());
      ForgetIdle(now);
    }
  }

  void FromClients(std::vector<std::uint8_t>& buffer, Clock::time_point now) {
    for (int i = 0; i < kReadsPerSocket; ++i) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          recvfrom(listen_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      // A negative result ends the batch, usually because the socket is drained. Zero is a valid
      // empty datagram and is passed on.
      if (got < 0) return;
      const int fd = SessionFor(from, now);
      // Refused datagrams don't reach Judge, which counts arrivals, so they are counted as
      // received here.
      if (fd < 0) {
        std::lock_guard lock(mutex_);
        ++counts_.toService.received;
        ++counts_.toService.overflowed;
        continue;
      }
      Judge(kToService, fd, upstream_, buffer.data(), static_cast<std::size_t>(got), now);
    }
  }

  void FromService(int fd, std::vector<std::uint8_t>& buffer, Clock::time_point now) {
    auto it = sessions_.find(fd);
    if (it == sessions_.end()) return;
    for (int i = 0; i < kReadsPerSocket; ++i) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) return;
      // Only the service speaks to a session: anything else on its port is not passed on.
      if (KeyOf(from) != KeyOf(upstream_)) continue;
      // Traffic from either side refreshes the session, so a client that merely listens is kept
      // while the service talks to it.
      it->second.lastHeard = now;
      // Back to the client from the port it sent to, so its replies look as if they came from the service.
      Judge(kToClient, listen_, it->second.client, buffer.data(), static_cast<std::size_t>(got), now);
    }
  }

  // The session socket of a client source, made on its first datagram; -1 when none can be had.
  int SessionFor(const sockaddr_in& client, Clock::time_point now) {
    if (const auto it = byClient_.find(KeyOf(client)); it != byClient_.end()) {
      sessions_[it->second].lastHeard = now;
      return it->second;
    }
    if (sessions_.size() >= options_.maxSessions) return -1;
    in_addr source = LoopbackAddress("127.0.0.1").value();
    if (firstSource_) {
      const std::uint64_t next = ntohl(firstSource_->s_addr) + nextSource_;
      if ((next >> 24) != 127) return -1;  // past the end of the loopback network
      source.s_addr = htonl(static_cast<std::uint32_t>(next));
    }
    std::string ignored;
    const int fd = OpenSocket(source, 0, &ignored);
    if (fd < 0) return -1;
    // Advanced only once the socket is bound, so a failed attempt does not use up an address. It
    // isn't lowered when sessions close, so a later session gets a new address.
    ++nextSource_;
    sessions_[fd] = Session{client, now};
    byClient_[KeyOf(client)] = fd;
    std::lock_guard lock(mutex_);
    ++counts_.sessions;
    return fd;
  }

  // Decides a datagram's fate on arrival and queues zero, one or two copies. Both directions draw
  // from one generator, so a seed repeats the same decisions only for the same settings and the
  // same order of arrivals.
  void Judge(Direction direction, int fd, const sockaddr_in& to, const std::uint8_t* bytes, std::size_t size,
             Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const FaultSettings& faults = faults_[direction];
    DirectionCounts& counts = direction == kToService ? counts_.toService : counts_.toClient;
    ++counts.received;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // The draw lies in [0, 1), so a loss of 0 drops nothing and a loss of 1 drops everything.
    if (chance(random_) < faults.loss) {
      ++counts.lost;
      return;
    }
    const int copies = chance(random_) < faults.duplicate ? 2 : 1;
    if (copies == 2) ++counts.duplicated;
    for (int copy = 0; copy < copies; ++copy) {
      auto wait = faults.delay;
      // The distribution includes both ends, hence the -1, and the check for zero keeps its range
      // valid. A delay of 20 ms with 10 ms of jitter waits from 20 ms up to 29.999 ms.
      if (faults.jitter.count() > 0) {
        wait += std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, faults.jitter.count() - 1)(random_));
      }
      // The second copy is neither held back nor counted as reordered or delayed, so those counts
      // go up at most once per datagram.
      if (copy == 0 && chance(random_) < faults.reorder) {
        wait += faults.reorderHold;
        ++counts.reordered;
      }
      if (copy == 0 && wait.count() > 0) ++counts.delayed;
      // Checked per copy, after the counts above: a duplicated datagram can overflow twice, and a
      // dropped copy may already be counted as delayed or reordered.
      if (waiting_.size() >= options_.maxWaiting) {
        ++counts.overflowed;
        continue;
      }
      // The bytes are copied because the next read overwrites the shared buffer.
      waiting_.push(Waiting{now + wait, order_++, fd, to, std::vector<std::uint8_t>(bytes, bytes + size)});
    }
  }

  void SendDue(Clock::time_point now) {
    while (!waiting_.empty() && waiting_.top().due <= now) {
      // A reference into the queue, valid until the pop below; nothing may be pushed while it is
      // in use.
      const Waiting& next = waiting_.top();
      // A session closed while its datagram waited has nothing to send from.
      if (next.fd == listen_ || sessions_.count(next.fd) != 0) {
        const ssize_t sent = sendto(next.fd, next.bytes.data(), next.bytes.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&next.to), sizeof next.to);
        std::lock_guard lock(mutex_);
        // The listening socket sends only to clients, so the descriptor alone tells the direction.
        // A failed send is not counted or retried.
        DirectionCounts& counts = next.fd == listen_ ? counts_.toClient : counts_.toService;
        if (sent >= 0) ++counts.sent;
      }
      waiting_.pop();
    }
  }

  void ForgetIdle(Clock::time_point now) {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (now - it->second.lastHeard > options_.idleSession) {
        // Both maps must lose the session together, or the client's next datagram would find a
        // closed socket. With the entry gone, it opens a new session.
        byClient_.erase(KeyOf(it->second.client));
        close(it->first);
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }

  const FaultProxyOptions options_;
  const sockaddr_in upstream_;
  const std::optional<in_addr> firstSource_;
  int listen_ = -1;
  int wake_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;

  // The thread's own.
  std::map<int, Session> sessions_;                  // by the session's socket
  std::unordered_map<std::uint64_t, int> byClient_;  // client address and port to its session's socket
  std::uint64_t nextSource_ = 0;
  std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> waiting_;
  std::uint64_t order_ = 0;

  // Shared with the callers.
  mutable std::mutex mutex_;
  // Indexed by Direction, and guarded by `mutex_` like the two fields below.
  FaultSettings faults_[2];
  FaultCounts counts_;
  std::mt19937_64 random_;
};

std::unique_ptr<UdpFaultProxy> UdpFaultProxy::Create(const FaultProxyOptions& options, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  const auto upstream = LoopbackAddress(options.upstreamHost);
  if (!upstream || options.upstreamPort == 0) {
    *error = "the service must be a loopback address with a port, not '" + options.upstreamHost + ":" +
             std::to_string(options.upstreamPort) + "'";
    return nullptr;
  }
  std::optional<in_addr> firstSource;
  if (!options.firstSource.empty()) {
    firstSource = LoopbackAddress(options.firstSource);
    if (!firstSource) {
      *error = "the first source must be a loopback address, not '" + options.firstSource + "'";
      return nullptr;
    }
  }
  sockaddr_in service{};
  service.sin_family = AF_INET;
  service.sin_addr = *upstream;
  service.sin_port = htons(options.upstreamPort);
  auto impl = std::make_unique<Impl>(options, service, firstSource);
  // On failure `impl` goes out of scope here, and its destructor closes whatever Start had opened.
  if (!impl->Start(error)) return nullptr;
  return std::unique_ptr<UdpFaultProxy>(new UdpFaultProxy(std::move(impl)));
}

UdpFaultProxy::UdpFaultProxy(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
UdpFaultProxy::~UdpFaultProxy() = default;

std::uint16_t UdpFaultProxy::port() const {
  return impl_->port();
}

void UdpFaultProxy::SetFaults(const FaultSettings& toService, const FaultSettings& toClient) {
  impl_->SetFaults(toService, toClient);
}

FaultCounts UdpFaultProxy::counts() const {
  return impl_->counts();
}

}  // namespace support
