// How brevanta-cloud reads its connections, tested against the program on loopback: bodies past the
// limit however they are framed, idle and dripping sockets beside honest players, and the
// connections one address may hold.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud_test_client.h"

namespace cloud::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A raw TCP connection to the service, from the loopback address `source` (127.0.0.x), so a test can
// be many clients at once.
class RawConnection {
 public:
  RawConnection(int port, const std::string& source = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // False once the service has closed (or reset) the connection.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Everything the service sends until it closes the connection or `wait` passes.
  std::string ReadUntilClosed(std::chrono::milliseconds wait, bool* closed = nullptr) {
    std::string text;
    const auto deadline = Clock::now() + wait;
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
      pollfd in{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (::poll(&in, 1, static_cast<int>(std::max<std::int64_t>(1, left.count()))) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ended = true;
      } else {
        text.append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (closed) *closed = ended;
    return text;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::int64_t ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

std::string Head(const std::string& path, const std::string& extra) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extra +
         "\r\n";
}

TEST(CloudConnections, ABodyPastTheLimitIsRefusedWithItsConnectionHoweverItIsFramed) {
  TempDir dir("brevanta-cloud-bodies");
  CloudProcess service(dir.path() / "data", {"--max-body-bytes", "16384"});
  ASSERT_TRUE(service.started()) << service.startLog();
  CloudClient client(service.port());
  ASSERT_EQ(client.Post("/identity", "{}").status, 200);  // the service has done its first work
  const std::int64_t before = ResidentKiB(service.program().pid());

  // Each case sends its head, then up to 40 MiB of body; the service must answer 413 and close long
  // before the body ends. Without a token, as a stranger would.
  const std::string mebibyte(1 << 20, 'x');
  std::string chunkOfMebibyte = "100000\r\n" + mebibyte + "\r\n";
  struct Case {
    const char* name;
    std::string head;
    std::string bodyPart;
  };
  const std::vector<Case> cases = {
      {"chunked, one large chunk", Head("/identity", "Transfer-Encoding: chunked\r\n"), chunkOfMebibyte},
      {"chunked, small chunks", Head("/identity", "Transfer-Encoding: chunked\r\n"),
       [] {
         std::string parts;
         for (int i = 0; i < 4096; ++i) parts += "100\r\n" + std::string(256, 'y') + "\r\n";
         return parts;
       }()},
      {"chunked to a function", Head("/functions/ZQLSaveScore-dev", "Transfer-Encoding: chunked\r\n"),
       chunkOfMebibyte},
      {"declared length", Head("/identity", "Content-Length: 41943040\r\n"), mebibyte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 4; ++round) {
      RawConnection connection(service.port());
      ASSERT_TRUE(connection.connected());
      ASSERT_TRUE(connection.Send(c.head));
      // The rest is discarded for a moment, so the refusal is read before the connection closes.
      for (int sent = 0; sent < 40 && connection.Send(c.bodyPart); ++sent) {
      }
      bool closed = false;
      const std::string answer = connection.ReadUntilClosed(5s, &closed);
      EXPECT_NE(answer.find("HTTP/1.1 413"), std::string::npos) << answer.substr(0, 200);
      EXPECT_NE(answer.find("the request body is too large"), std::string::npos);
      EXPECT_TRUE(closed);
    }
  }
  // The bodies were never held: the service grew by far less than one of them.
  EXPECT_LT(ResidentKiB(service.program().pid()) - before, 16 * 1024);
  // A chunked body within the limit is read as any other.
  RawConnection small(service.port());
  ASSERT_TRUE(small.Send(Head("/identity", "Transfer-Encoding: chunked\r\nConnection: close\r\n") +
                         "2\r\n{}\r\n0\r\n\r\n"));
  const std::string answer = small.ReadUntilClosed(5s);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("\"token\""), std::string::npos);
}

TEST(CloudConnections, HonestPlayersAreServedBesideHundredsOfIdleAndDrippingSockets) {
  TempDir dir("brevanta-cloud-slow");
  CloudProcess service(dir.path() / "data", {"--threads", "16", "--head-timeout-ms", "1500",
                                             "--max-connections-per-address", "64"});
  ASSERT_TRUE(service.started()) << service.startLog();
  CloudClient client(service.port());
  Player ada = client.NewPlayer("Ada");

  // 300 idle sockets and 150 that drip a header byte every 100 ms, from addresses of their own.
  std::vector<std::unique_ptr<RawConnection>> idle;
  std::vector<std::unique_ptr<RawConnection>> dripping;
  for (int i = 0; i < 300; ++i) {
    idle.push_back(std::make_unique<RawConnection>(service.port(), "127.0.1." + std::to_string(1 + i / 50)));
    ASSERT_TRUE(idle.back()->connected());
  }
  for (int i = 0; i < 150; ++i) {
    dripping.push_back(
        std::make_unique<RawConnection>(service.port(), "127.0.2." + std::to_string(1 + i / 50)));
    ASSERT_TRUE(dripping.back()->connected());
    ASSERT_TRUE(dripping.back()->Send("POST /identity HTTP/1.1\r\n"));
  }
  std::atomic<bool> dripDone{false};
  std::atomic<int> cutOff{0};
  std::thread drip([&] {
    std::vector<bool> open(dripping.size(), true);
    while (!dripDone) {
      for (std::size_t i = 0; i < dripping.size(); ++i) {
        if (open[i] && !dripping[i]->Send("X")) {
          open[i] = false;
          ++cutOff;
        }
      }
      std::this_thread::sleep_for(100ms);
    }
  });
  // Honest requests beside them: listings and saves, each answered; the old service made them wait
  // for 30 s and more behind as many sockets as it had threads.
  double slowestMs = 0;
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    const Reply saved = client.Save(ada, 10 + i, 1);
    const nlohmann::json listing = client.List(ada, "alltime", ada.userId);
    slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ASSERT_EQ(saved.status, 200) << saved.body;
    ASSERT_TRUE(listing.contains("scores"));
  }
  std::printf("slowest honest save and listing beside 450 slow sockets: %.1f ms\n", slowestMs);
  // A head that does not arrive within its time is cut off, however steadily it drips.
  const auto deadline = Clock::now() + 10s;
  while (cutOff < static_cast<int>(dripping.size()) && Clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  dripDone = true;
  drip.join();
  EXPECT_EQ(cutOff.load(), static_cast<int>(dripping.size()));
}

TEST(CloudConnections, OneAddressHoldsOnlyItsShareOfConnections) {
  TempDir dir("brevanta-cloud-per-address");
  CloudProcess service(dir.path() / "data", {"--max-connections-per-address", "8"});
  ASSERT_TRUE(service.started()) << service.startLog();
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<RawConnection>(service.port(), "127.0.3.1"));
    ASSERT_TRUE(held.back()->connected());
  }
  {
    RawConnection ninth(service.port(), "127.0.3.1");
    bool closed = false;
    const std::string refused = ninth.ReadUntilClosed(3s, &closed);
    EXPECT_EQ(refused.rfind("HTTP/1.1 429", 0), 0u) << refused;
    EXPECT_TRUE(closed);
  }
  // Another address is served, and so is the first once it lets a connection go.
  RawConnection other(service.port(), "127.0.3.2");
  ASSERT_TRUE(other.Send(Head("/identity", "Content-Length: 2\r\nConnection: close\r\n") + "{}"));
  EXPECT_EQ(other.ReadUntilClosed(3s).rfind("HTTP/1.1 200", 0), 0u);
  held.pop_back();
  std::this_thread::sleep_for(200ms);
  RawConnection again(service.port(), "127.0.3.1");
  ASSERT_TRUE(again.Send(Head("/identity", "Content-Length: 2\r\nConnection: close\r\n") + "{}"));
  EXPECT_EQ(again.ReadUntilClosed(3s).rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
}  // namespace cloud::test
