// The fault stage the soak puts between clients and the room service: each fault does what it says to
// real datagrams on loopback, its counts add up to what arrived, and every client keeps a source of its
// own towards the service and gets only its own replies.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/udp_fault_proxy.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Port 0 lets the kernel pick a free port, which PortOf reads back afterwards. A failed bind fails
// the test but does not stop it, and the descriptor is returned either way; the caller closes it.
int BoundSocket(std::uint16_t port = 0) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  return fd;
}

// Asks the socket itself, because the number passed to BoundSocket may have been 0. The port comes
// back in network byte order.
std::uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A service that sends every datagram back to where it came from, and remembers the sources it saw.
class EchoService {
 public:
  // The thread starts inside the initialiser list and runs Run at once, so it depends on the other
  // members being built already; see the order of the fields below.
  EchoService() : fd_(BoundSocket()), thread_([this] { Run(); }) {}
  ~EchoService() {
    // The order matters: Run notices the flag after at most one poll timeout when the socket is
    // quiet, and the descriptor is closed only after the join, so the thread cannot poll a number
    // that has been closed or reused.
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::uint16_t port() const { return PortOf(fd_); }
  std::set<std::string> sources() {
    std::lock_guard lock(mutex_);
    return sources_;
  }

 private:
  void Run() {
    char buffer[2048];
    while (!stop_) {
      pollfd polled{fd_, POLLIN, 0};
      // The 20 ms timeout bounds how long an idle loop goes without looking at stop_.
      if (poll(&polled, 1, 20) <= 0) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) continue;
      // Only the address is kept, not the port, so two clients count as two sources only when they
      // arrive from different addresses.
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      {
        std::lock_guard lock(mutex_);
        // The lock is held for the insert alone; sources() copies the set under the same mutex.
        sources_.insert(text);
      }
      sendto(fd_, buffer, static_cast<std::size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::set<std::string> sources_;
  // Declared last so that it is constructed last: fd_, stop_, mutex_ and sources_ exist before Run
  // touches them.
  std::thread thread_;
};

// The sequence is read back from the echoed text, so duplicates carry the same number and gaps
// show what was lost.
struct Echo {
  int sequence = 0;
  std::chrono::microseconds roundTrip{0};
};

// Sends `count` numbered datagrams from `fd` to the proxy, one every 200 µs, and collects the echoes
// until none has come for half a second: in the order they came.
std::vector<Echo> SendAndCollect(int fd, std::uint16_t proxyPort, int count, const std::string& tag = "") {
  sockaddr_in proxy{};
  proxy.sin_family = AF_INET;
  proxy.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  proxy.sin_port = htons(proxyPort);
  // Indexed by sequence number, so an echo finds its send time however late or out of order it
  // comes.
  std::vector<Clock::time_point> sentAt(static_cast<std::size_t>(count));
  std::vector<Echo> echoes;
  const auto collect = [&](int waitMs) {
    char buffer[256];
    pollfd polled{fd, POLLIN, 0};
    while (poll(&polled, 1, waitMs) > 0) {
      const ssize_t got = recv(fd, buffer, sizeof buffer - 1, 0);
      if (got <= 0) break;
      buffer[got] = 0;
      std::string text(buffer);
      // rfind with position 0 tests for a prefix only. With tag "b", the text "b17" passes and
      // gives sequence 17 below, while "a17" fails the test and is skipped; an empty tag matches
      // every text.
      if (text.rfind(tag, 0) != 0) {
        ADD_FAILURE() << "a reply meant for another client: " << text;
        continue;
      }
      const int sequence = std::stoi(text.substr(tag.size()));
      echoes.push_back({sequence, std::chrono::duration_cast<std::chrono::microseconds>(
                                      Clock::now() - sentAt[static_cast<std::size_t>(sequence)])});
      // Only the first poll may wait. Once something has come, 500 becomes 0 and the loop just
      // drains what is already queued.
      waitMs = std::min(waitMs, 0);
    }
  };
  for (int i = 0; i < count; ++i) {
    const std::string text = tag + std::to_string(i);
    // Stamped before the send, so the measured round trip can never come out shorter than the real
    // one.
    sentAt[static_cast<std::size_t>(i)] = Clock::now();
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&proxy), sizeof proxy);
    // Reads between sends without waiting, so early echoes are timed near their arrival instead of
    // after the whole burst.
    collect(0);
    std::this_thread::sleep_for(200us);
  }
  // Collecting ends when a wait of 500 ms adds nothing; the deadline stops the loop from going
  // round again after 10 seconds even if echoes keep coming.
  const auto deadline = Clock::now() + 10s;
  std::size_t before = echoes.size();
  do {
    before = echoes.size();
    collect(500);
  } while (echoes.size() != before && Clock::now() < deadline);
  return echoes;
}

// The name labels failures through SCOPED_TRACE and also selects the extra checks of the "none"
// case.
struct Case {
  const char* name;
  support::FaultSettings faults;
};

TEST(UdpFaultProxy, EachFaultDoesWhatItSaysAndItsCountsAddUp) {
  constexpr int kCount = 500;
  const Case cases[] = {
      {"none", {}},
      {"loss", {.loss = 0.2}},
      {"duplication", {.duplicate = 0.2}},
      {"reordering", {.reorder = 0.2, .reorderHold = 20ms}},
      {"delay with jitter", {.delay = 30ms, .jitter = 10ms}},
  };
  // One service answers all cases, but each case gets a new proxy and a new client socket, so
  // counts start afresh and no late echo crosses over.
  EchoService service;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::FaultProxyOptions options;
    options.upstreamPort = service.port();
    options.toService = c.faults;  // replies come back untouched, so every fault is this direction's
    options.seed = 7;
    std::string error;
    const auto proxy = support::UdpFaultProxy::Create(options, &error);
    ASSERT_NE(proxy, nullptr) << error;
    const int client = BoundSocket();
    const std::vector<Echo> echoes = SendAndCollect(client, proxy->port(), kCount);
    close(client);
    const support::FaultCounts counts = proxy->counts();
    const support::DirectionCounts& to = counts.toService;

    EXPECT_EQ(to.received, static_cast<std::uint64_t>(kCount));
    EXPECT_EQ(to.overflowed, 0u);
    // With 500 received, 100 lost leaves 400 sent, and 100 duplicated makes 600.
    EXPECT_EQ(to.sent, to.received - to.lost + to.duplicated) << "every datagram is lost, sent or sent twice";
    // The way back has no faults set, so each datagram that reached the service must show up as
    // one echo.
    EXPECT_EQ(echoes.size(), to.sent);
    EXPECT_EQ(counts.toClient.lost + counts.toClient.duplicated + counts.toClient.reordered, 0u);

    std::map<int, int> copies;
    int outOfOrder = 0;
    int last = -1;
    for (const Echo& echo : echoes) {
      ++copies[echo.sequence];
      // Counts echoes that arrive after a higher number: the arrivals 0, 2, 1, 3 count once, for
      // the 1. A second copy right behind the first is not below the highest number and does not
      // count.
      if (echo.sequence < last) ++outOfOrder;
      last = std::max(last, echo.sequence);
    }
    int twice = 0;
    // The comparison adds 1 for a number seen exactly twice; a third copy would drop out of the
    // sum and break the equality with the duplicated count.
    for (const auto& [sequence, n] : copies) twice += n == 2;
    const auto share = [&](std::uint64_t n) { return static_cast<double>(n) / kCount; };

    EXPECT_EQ(twice, static_cast<int>(to.duplicated));
    if (c.faults.loss > 0) {
      // Over 500 datagrams a rate of 0.2 has a standard deviation of about 0.018, so 0.07 is
      // nearly four of them: between 65 and 135 losses pass.
      EXPECT_NEAR(share(to.lost), c.faults.loss, 0.07);
      // A lost number never comes back, so the distinct numbers are 500 less the losses.
      EXPECT_EQ(static_cast<std::uint64_t>(copies.size()), kCount - to.lost);
    } else {
      EXPECT_EQ(copies.size(), static_cast<std::size_t>(kCount)) << "nothing is lost";
    }
    if (c.faults.duplicate > 0) {
      EXPECT_NEAR(share(to.duplicated), c.faults.duplicate, 0.07);
    }
    if (c.faults.reorder > 0) {
      EXPECT_NEAR(share(to.reordered), c.faults.reorder, 0.07);
      EXPECT_GT(outOfOrder, 0) << "datagrams held back are overtaken";
    }
    if (c.faults.delay.count() > 0) {
      EXPECT_EQ(to.delayed, static_cast<std::uint64_t>(kCount));
      // The delay is the floor of the round trip, since jitter is expected to add to it and never
      // to shorten it. The assertion leaves the test at the first echo that is too early, instead
      // of failing hundreds of times.
      for (const Echo& echo : echoes) ASSERT_GE(echo.roundTrip, c.faults.delay);
    }
    if (std::string(c.name) == "none") {
      EXPECT_EQ(outOfOrder, 0);
      EXPECT_EQ(to.delayed, 0u);
    }
  }
}

TEST(UdpFaultProxy, EveryClientHasASourceOfItsOwnAndGetsOnlyItsOwnReplies) {
  EchoService service;
  support::FaultProxyOptions options;
  options.upstreamPort = service.port();
  // Neither loss nor duplication is set, so the checks below can demand exactly 100 echoes per
  // client while both directions still mix up the order.
  options.toService = options.toClient = {.delay = 2ms, .jitter = 2ms, .reorder = 0.1, .reorderHold = 5ms};
  std::string error;
  const auto proxy = support::UdpFaultProxy::Create(options, &error);
  ASSERT_NE(proxy, nullptr) << error;

  const int first = BoundSocket();
  const int second = BoundSocket();
  std::vector<Echo> firstEchoes;
  std::vector<Echo> secondEchoes;
  // Both clients send at the same time, each into a vector of its own, and the main thread reads
  // secondEchoes only after the join. The tags "a" and "b" let SendAndCollect spot a reply
  // delivered to the wrong client.
  std::thread other([&] { secondEchoes = SendAndCollect(second, proxy->port(), 100, "b"); });
  firstEchoes = SendAndCollect(first, proxy->port(), 100, "a");
  other.join();
  close(first);
  close(second);

  EXPECT_EQ(firstEchoes.size(), 100u);
  EXPECT_EQ(secondEchoes.size(), 100u);
  EXPECT_EQ(proxy->counts().sessions, 2u);
  // The service sees one loopback address per client, numbered upwards from the default first
  // source, although both clients send from 127.0.0.1.
  EXPECT_EQ(service.sources(), (std::set<std::string>{"127.77.0.1", "127.77.0.2"}));
}

// The rows try an upstream outside loopback, a source outside loopback, and a host name in place
// of a numeric address. Each must give no proxy and a reason in the error text.
TEST(UdpFaultProxy, RefusesAnythingButLoopback) {
  for (const auto& [host, source] : {std::pair{"10.0.0.1", "127.77.0.1"},
                                     std::pair{"127.0.0.1", "192.168.1.2"}, std::pair{"localhost", ""}}) {
    support::FaultProxyOptions options;
    options.upstreamHost = host;
    options.upstreamPort = 5055;
    options.firstSource = source;
    std::string error;
    EXPECT_EQ(support::UdpFaultProxy::Create(options, &error), nullptr) << host << " " << source;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
