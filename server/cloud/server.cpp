#include "cloud/server.h"

#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "cloud/internal/context.h"
#include "cloud/internal/push_service.h"
#include "cloud/periods.h"
#include "cloud/signing_key.h"
#include "cloud/sqlite_storage.h"

namespace cloud {

namespace {

// The library listens with a backlog of 5, which drops connections when many clients connect at once
// (every one then waits a second for its retry). Listening again on the bound socket raises it.
class HttpServer final : public httplib::Server {
 public:
  bool RaiseBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
};

constexpr int kListenBacklog = 1024;

}  // namespace

struct Server::Impl {
  ServerOptions options;
  SystemClock systemClock;
  std::unique_ptr<SqliteStorage> storage;
  std::unique_ptr<internal::Context> context;
  std::unique_ptr<internal::PushService> push;  // before http: its handlers use it
  HttpServer http;
  int port = 0;
  // The library's stop() does nothing until listening has begun, so a stop that arrives just after
  // start (a SIGTERM right after launch) would be lost and the service would serve forever. Run and Stop
  // meet through these two flags instead; both are sequentially consistent, so at least one side sees
  // the other's store.
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> serving{false};
};

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() {
  Stop();
}

std::unique_ptr<Server> Server::Create(const ServerOptions& options, std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  std::error_code ec;
  if (!std::filesystem::exists(options.data_dir, ec)) {
    std::filesystem::create_directories(options.data_dir, ec);
    if (ec) {
      error = "cannot create the data folder " + options.data_dir.string() + ": " + ec.message();
      return nullptr;
    }
    ::chmod(options.data_dir.c_str(), 0700);
  }
  const std::optional<SigningKey> key = LoadOrCreateSigningKey(options.data_dir, error);
  if (!key) return nullptr;
  impl->storage = SqliteStorage::Open(options.data_dir / "cloud.db",
                                      SqliteOptions{.top_rows = options.settings.limits.max_rows}, error);
  if (!impl->storage) return nullptr;

  HttpServer& http = impl->http;
  const int threads = std::max(1, options.threads);
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http.set_payload_max_length(options.settings.limits.max_body_bytes);
  http.set_keep_alive_max_count(1000000);
  http.set_keep_alive_timeout(10);
  http.set_tcp_nodelay(true);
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

  if (options.port == 0) {
    impl->port = http.bind_to_any_port(options.host);
  } else {
    impl->port = http.bind_to_port(options.host, options.port) ? options.port : -1;
  }
  if (impl->port <= 0 || !http.RaiseBacklog(kListenBacklog)) {
    error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
    return nullptr;
  }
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
  impl->push = internal::PushService::Create(options.data_dir, options.settings.push, threads, clock, error);
  if (!impl->push) return nullptr;
  internal::InstallPushRoutes(http, *impl->context, *impl->push);
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

int Server::port() const {
  return impl_->port;
}

void Server::Run() {
  impl_->serving = true;
  if (!impl_->stopRequested) impl_->http.listen_after_bind();
  impl_->serving = false;
}

void Server::Stop() {
  impl_->stopRequested = true;
  // Copies waiting for push messages are answered now rather than at the end of their wait.
  if (impl_->push) impl_->push->Shutdown();
  // Run has begun but may not listen yet: wait until it does (or returns), then stop it.
  while (impl_->serving && !impl_->http.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->http.stop();
}

}  // namespace cloud
