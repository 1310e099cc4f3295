#include "cloud/server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "cloud/internal/context.h"
#include "cloud/internal/http_front.h"
#include "cloud/internal/push_service.h"
#include "cloud/periods.h"
#include "cloud/pg_push_store.h"
#include "cloud/pg_storage.h"
#include "cloud/push_token.h"
#include "cloud/signing_key.h"
#include "cloud/sqlite_storage.h"

namespace cloud {

namespace {

// The routes' server. Connections are the front's (internal/http_front.h); this only parses and
// answers one whole request at a time.
class HttpServer final : public httplib::Server {
 public:
  bool Serve(int fd, std::string_view request) {
    RequestStream stream(fd, request);
    bool closed = false;
    const bool served = process_request(stream, false, closed, [](httplib::Request&) {});
    return served && !closed && !stream.failed();
  }

 private:
  // The request's bytes as the front read them; the answer goes straight to the socket.
  class RequestStream final : public httplib::Stream {
   public:
    RequestStream(int fd, std::string_view request) : fd_(fd), request_(request) {}
    bool failed() const { return failed_; }

    bool is_readable() const override { return !request_.empty(); }
    bool is_writable() const override { return !failed_; }
    ssize_t read(char* ptr, size_t size) override {
      const std::size_t n = std::min(size, request_.size());
      std::memcpy(ptr, request_.data(), n);
      request_.remove_prefix(n);
      return static_cast<ssize_t>(n);
    }
    // The socket does not block; a client that stops reading its answer for the write timeout loses
    // its connection instead of holding the worker.
    ssize_t write(const char* ptr, size_t size) override {
      std::size_t written = 0;
      while (written < size && !failed_) {
        const ssize_t n = ::send(fd_, ptr + written, size - written, MSG_NOSIGNAL);
        if (n > 0) {
          written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          pollfd out{fd_, POLLOUT, 0};
          if (::poll(&out, 1, kWriteTimeoutMs) <= 0) failed_ = true;
        } else {
          failed_ = true;
        }
      }
      return failed_ ? -1 : static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return fd_; }

   private:
    void Address(bool remote, std::string& ip, int& port) const {
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      const int rc = remote ? ::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length)
                            : ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
      char text[INET6_ADDRSTRLEN] = {};
      port = 0;
      if (rc == 0 && address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
      } else if (rc == 0 && address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
      }
      ip = text;
    }

    static constexpr int kWriteTimeoutMs = 5000;
    int fd_;
    std::string_view request_;
    bool failed_ = false;
  };
};

constexpr int kListenBacklog = 1024;

// A listening socket on host:port (port 0: a free one), or -1.
int Listen(const std::string& host, int port, int& boundPort) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  boundPort = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port)
                                            : ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
  return fd;
}

// Every idle connection holds a descriptor, so the service takes as many as it is allowed.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// The folder holds password hashes and the signing key: the owner's only, whether it was made here
// or found.
bool MakeOwnerOnly(const std::filesystem::path& folder, std::string& error) {
  if (::chmod(folder.c_str(), 0700) != 0) {
    error = "cannot make the data folder " + folder.string() + " the owner's only: " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) ::chmod(entry.path().c_str(), 0600);
  }
  return true;
}

}  // namespace

struct Server::Impl {
  ServerOptions options;
  SystemClock systemClock;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<internal::Context> context;
  std::unique_ptr<internal::PushService> push;  // before http: its handlers use it
  HttpServer http;
  std::unique_ptr<internal::HttpFront> front;
  int port = 0;
  std::mutex runMutex;
  bool stopRequested = false;
};

namespace {

// The embedded store: the database and the keys in the data folder, the owner's only.
bool OpenFolder(Server::Impl& impl, std::optional<SigningKey>& key, std::string& error) {
  const ServerOptions& options = impl.options;
  std::error_code ec;
  if (!std::filesystem::exists(options.data_dir, ec)) {
    std::filesystem::create_directories(options.data_dir, ec);
    if (ec) {
      error = "cannot create the data folder " + options.data_dir.string() + ": " + ec.message();
      return false;
    }
  }
  if (::chmod(options.data_dir.c_str(), 0700) != 0) {
    error = "cannot make the data folder " + options.data_dir.string() +
            " the owner's only: " + std::strerror(errno);
    return false;
  }
  const bool keyFound = std::filesystem::exists(options.data_dir / "signing.key", ec);
  // Before the files are made owner-only: a key that others could read may have been copied, so it is
  // refused rather than quietly kept.
  key = LoadOrCreateSigningKey(options.data_dir, error);
  if (!key) return false;
  std::unique_ptr<SqliteStorage> storage;
  {
    // The database and its log are created owner-only too.
    const mode_t previous = ::umask(0077);
    storage = SqliteStorage::Open(options.data_dir / "cloud.db",
                                  SqliteOptions{.top_rows = options.settings.limits.max_rows,
                                                .expect_schema = keyFound,
                                                .max_log_bytes = options.settings.max_log_bytes},
                                  error);
    ::umask(previous);
  }
  if (!storage) {
    error = (options.data_dir / "cloud.db").string() + ": " + error;
    return false;
  }
  impl.storage = std::move(storage);
  return MakeOwnerOnly(options.data_dir, error);
}

// The shared store: everything, the keys included, in the database that every process serves, so a
// token one process signed is good at all of them and the first process decides the keys.
bool OpenShared(Server::Impl& impl, std::optional<SigningKey>& key, std::unique_ptr<PushStore>& pushStore,
                std::string& operatorKey, std::string& error) {
  const ServerOptions& options = impl.options;
  std::unique_ptr<PgStorage> storage = PgStorage::Open(
      options.database,
      PgOptions{.connections = static_cast<std::size_t>(std::max(1, options.database_connections)),
                .top_rows = options.settings.limits.max_rows},
      error);
  if (!storage) {
    error = "the database: " + error;
    return false;
  }
  try {
    SigningKey fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
      error = "no entropy for a signing key";
      return false;
    }
    const std::string stored = storage->Secret(
        "signing_key", std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()));
    if (stored.size() != fresh.size()) {
      error = "the database's signing key is not " + std::to_string(fresh.size()) + " bytes";
      return false;
    }
    key.emplace();
    std::copy(stored.begin(), stored.end(), key->begin());
    operatorKey = storage->Secret("operator_key", NewPushToken());
  } catch (const std::exception& e) {
    error = std::string("the database: ") + e.what();
    return false;
  }
  pushStore = PgPushStore::Open(options.database, error);
  if (!pushStore) {
    error = "the database: " + error;
    return false;
  }
  impl.storage = std::move(storage);
  return true;
}

}  // namespace

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() {
  Stop();
}

std::unique_ptr<Server> Server::Create(const ServerOptions& options, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  std::optional<SigningKey> key;
  std::unique_ptr<PushStore> pushStore;
  std::string operatorKey;
  if (!options.database.empty()) {
    if (!OpenShared(*impl, key, pushStore, operatorKey, error)) return nullptr;
  } else if (!OpenFolder(*impl, key, error)) {
    return nullptr;
  }
  HttpServer& http = impl->http;
  const int threads = std::max(1, options.threads);
  http.set_payload_max_length(options.settings.limits.max_body_bytes);
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Refusals written by the routes keep their own words; the rest (no such route, body too large)
    // get the same JSON form.
    if (!res.body.empty()) return;
    const char* message = res.status == 404   ? "no such route"
                          : res.status == 413 ? "the request body is too large"
                          : res.status == 405 ? "method not allowed"
                                              : "bad request";
    internal::Refuse(res, res.status, message);
  });
  http.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          spdlog::error("{} {}: {}", req.method, req.path, e.what());
        } catch (...) {
          spdlog::error("{} {}: unknown failure", req.method, req.path);
        }
        internal::Refuse(res, 500, "the service failed; try again");
      });
  // Paths only: tokens travel in headers and bodies (and the graph's access_token parameter), which are
  // never written out.
  http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    spdlog::info("{} {} {} {}", req.remote_addr, req.method, req.path, res.status);
  });

  RaiseDescriptorLimit();
  const int listenFd = Listen(options.host, options.port, impl->port);
  if (listenFd < 0) {
    error =
        "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + std::strerror(errno);
    return nullptr;
  }
  HttpServer* routes = &impl->http;
  impl->front = std::make_unique<internal::HttpFront>(
      listenFd, options.settings.connections, options.settings.limits.max_body_bytes, threads,
      [routes](int fd, std::string_view request) { return routes->Serve(fd, request); });
  std::string url = options.settings.public_url;
  if (url.empty()) url = "http://" + options.host + ":" + std::to_string(impl->port);
  const Clock& clock = options.clock ? *options.clock : impl->systemClock;
  // The current month's and week's boards are read now, so the first listing of each does not wait.
  impl->storage->List(BoardPeriod{Board::Monthly, MonthKey(clock.NowSeconds())}, 0, 0, "");
  impl->storage->List(BoardPeriod{Board::Weekly, WeekKey(clock.NowSeconds())}, 0, 0, "");
  impl->context =
      std::make_unique<internal::Context>(impl->options.settings, *impl->storage, clock, *key, url);
  internal::InstallIdentityRoutes(http, *impl->context);
  internal::InstallFunctionRoutes(http, *impl->context);
  internal::InstallSocialRoutes(http, *impl->context);
  internal::InstallInvitationRoutes(http, *impl->context);
  if (pushStore) {
    impl->push = internal::PushService::Create(std::move(pushStore), std::move(operatorKey),
                                               options.settings.push, threads, clock);
  } else {
    const mode_t previous = ::umask(0077);
    impl->push =
        internal::PushService::Create(options.data_dir, options.settings.push, threads, clock, error);
    ::umask(previous);
    if (!impl->push) return nullptr;
    if (!MakeOwnerOnly(options.data_dir, error)) return nullptr;
  }
  internal::InstallPushRoutes(http, *impl->context, *impl->push);
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

int Server::port() const {
  return impl_->port;
}

void Server::Run() {
  {
    std::lock_guard lock(impl_->runMutex);
    if (impl_->stopRequested) return;
  }
  impl_->front->Run();
}

void Server::Stop() {
  std::lock_guard lock(impl_->runMutex);
  impl_->stopRequested = true;
  // Copies waiting for push messages are answered now rather than at the end of their wait.
  if (impl_->push) impl_->push->Shutdown();
  // A stop that comes before Run is kept by the front too, so Run returns at once.
  impl_->front->Stop();
}

}  // namespace cloud
