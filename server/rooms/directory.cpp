/*
 * Answers two HTTP endpoints from state held in Redis: a list of the live room services, and the
 * address one player should connect to. Directory forwards to Impl, whose Bind must succeed before
 * Run serves requests on the HTTP library's worker threads. A handler borrows a Redis connection
 * from a mutex-guarded pool and runs a Lua script that normally makes the choice. Only a join for
 * a code nobody holds is decided here, by hashing the code with a secret the fleet shares.
 */
#include "rooms/directory.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "rooms/fleet.h"
#include "rooms/fleet_keys.h"
#include "rooms/redis_connection.h"

namespace rooms {

namespace {

using nlohmann::json;

// Given to the HTTP library as its payload limit, so oversized bodies are refused before Route
// parses them.
constexpr std::size_t kMaxBodyBytes = 4096;
constexpr std::size_t kMaxTextBytes = 64;  // application ids, versions and codes, as the services take them

void Answer(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& response, int status, std::string_view why) {
  Answer(response, status, json{{"error", why}});
}

// Eight draws of 32 bits, each padded to eight hex digits, give 64 characters. Without the padding
// a small draw such as 0x2a would shorten the text.
std::string RandomSecret() {
  std::random_device random;
  std::string secret;
  for (int i = 0; i < 8; ++i) secret += fmt::format("{:08x}", random());
  return secret;
}

// A text member of at most kMaxTextBytes, or nothing.
std::optional<std::string> TextMember(const json& body, const char* name, bool allow_empty) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  // The limit counts bytes, not characters: 64 two-byte letters make 128 bytes and are refused.
  if (text.size() > kMaxTextBytes || (!allow_empty && text.empty())) return std::nullopt;
  return text;
}

}  // namespace

// settings_ is const and port_ is written only in Bind, before serving starts, so handlers on
// several threads read both without a lock. The pool in idle_ changes while serving and needs
// pool_mutex_.
class Directory::Impl {
 public:
  explicit Impl(const DirectorySettings& settings) : settings_(settings) {}

  bool Bind(std::string& error) {
    // The library takes ownership of the pool, hence the bare new. A worker stays with its client
    // through keep-alive, so the thread count bounds the clients served at once, and the short
    // timeouts below free workers held by idle or slow ones.
    server_.new_task_queue = [threads = settings_.threads] {
      return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    server_.set_payload_max_length(kMaxBodyBytes);
    server_.set_read_timeout(5, 0);
    server_.set_write_timeout(5, 0);
    server_.set_keep_alive_timeout(5);
    server_.Get("/services",
                [this](const httplib::Request&, httplib::Response& response) { Services(response); });
    server_.Post("/route", [this](const httplib::Request& request, httplib::Response& response) {
      Route(request, response);
    });
    // With port 0 only the bind call knows which port the kernel chose, so port_ is taken from its
    // result.
    if (settings_.port == 0) {
      const int port = server_.bind_to_any_port(settings_.host);
      if (port <= 0) {
        error = "cannot listen on " + settings_.host;
        return false;
      }
      port_ = static_cast<std::uint16_t>(port);
    } else {
      if (!server_.bind_to_port(settings_.host, settings_.port)) {
        error = "cannot listen on " + settings_.host + ":" + std::to_string(settings_.port);
        return false;
      }
      port_ = settings_.port;
    }
    return true;
  }

  std::uint16_t port() const { return port_; }
  void Run() { server_.listen_after_bind(); }
  void Stop() { server_.stop(); }

 private:
  // One connection per request at a time, kept for the next: connections are not thread-safe.
  class Borrowed {
   public:
    // Reuses the connection returned last, or makes one when none is idle, so the pool grows to
    // the largest number of requests that overlapped and never shrinks. The mutex covers only the
    // list; exclusive use comes from the connection being out of it.
    explicit Borrowed(Impl& owner) : owner_(owner) {
      std::lock_guard lock(owner_.pool_mutex_);
      if (!owner_.idle_.empty()) {
        connection_ = std::move(owner_.idle_.back());
        owner_.idle_.pop_back();
      }
      if (connection_ == nullptr) {
        connection_ = std::make_unique<RedisConnection>(
            owner_.settings_.redis_host, owner_.settings_.redis_port, owner_.settings_.redis_timeout);
      }
    }
    ~Borrowed() {
      std::lock_guard lock(owner_.pool_mutex_);
      // A connection whose command failed goes back as well; the pool does not look at its state.
      owner_.idle_.push_back(std::move(connection_));
    }
    RedisConnection* operator->() { return connection_.get(); }
    RedisConnection& get() { return *connection_; }

   private:
    Impl& owner_;
    std::unique_ptr<RedisConnection> connection_;
  };

  // Callers also come here for replies of an unexpected shape. The detail goes to the log, the
  // client gets a fixed text.
  void Unreachable(httplib::Response& response, RedisConnection& redis) {
    spdlog::warn("directory: Redis at {} unreachable: {}", redis.address(), redis.lastError());
    Refuse(response, 503, "the fleet's store is unreachable");
  }

  void Services(httplib::Response& response) {
    Borrowed redis(*this);
    const auto reply = redis->Eval(fleet_keys::kListScript, {std::string(fleet_keys::kServices)},
                                   {std::string(fleet_keys::kServicePrefix)});
    if (!reply || reply->array() == nullptr) return Unreachable(response, redis.get());
    json services = json::array();
    for (const RedisReply& row : *reply->array()) {
      const auto* fields = row.array();
      // Must match the six columns kListScript builds; a row of another width is dropped rather
      // than misread.
      if (fields == nullptr || fields->size() != 6) continue;
      const auto text = [&](std::size_t i) {
        const std::string* t = (*fields)[i].text();
        return t != nullptr ? *t : std::string();
      };
      const auto number = [&](std::size_t i) { return std::strtoll(text(i).c_str(), nullptr, 10); };
      services.push_back({{"id", text(0)},
                          {"address", text(1)},
                          {"load", std::strtod(text(2).c_str(), nullptr)},
                          {"peers", number(3)},
                          {"rooms", number(4)},
                          {"capacity", number(5)}});
    }
    Answer(response, 200, json{{"services", std::move(services)}});
  }

  void Route(const httplib::Request& request, httplib::Response& response) {
    // With exceptions off, a syntax error yields a discarded value, which is not an object and so
    // ends in the 400 below.
    const json body = json::parse(request.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) return Refuse(response, 400, "the body is not a JSON object");
    const auto purpose = TextMember(body, "purpose", false);
    const auto app = TextMember(body, "app", false);
    // An empty version is accepted, but leaving the member out is refused.
    const auto version = TextMember(body, "version", true);
    if (!purpose || !app || !version) return Refuse(response, 400, "purpose, app and version are required");
    const FleetPartition partition{*app, *version};
    Borrowed redis(*this);
    std::optional<RedisReply> reply;
    if (*purpose == "random") {
      // The order of keys and arguments is the script's contract. A service picked for its low
      // load is written to the partition's slot, and the next searcher takes and deletes it. With
      // no room waiting, the first two searchers within slot_ttl both go to A and the third picks
      // afresh.
      reply = redis->Eval(fleet_keys::kRandomScript,
                          {std::string(fleet_keys::kServices), fleet_keys::SlotKey(partition)},
                          {std::string(fleet_keys::kServicePrefix), fleet_keys::WaitingField(partition),
                           std::to_string(settings_.slot_ttl.count())});
    } else if (*purpose == "create") {
      reply = redis->Eval(fleet_keys::kLeastLoadedScript, {std::string(fleet_keys::kServices)},
                          {std::string(fleet_keys::kServicePrefix)});
    } else if (*purpose == "join") {
      const auto code = TextMember(body, "code", false);
      if (!code) return Refuse(response, 400, "a join needs the code");
      return RouteCode(response, redis.get(), partition, *code);
    } else {
      return Refuse(response, 400, "purpose is random, create or join");
    }
    // Three outcomes are told apart: no reply or an error is the store's failure, text is the
    // chosen address, and neither means the script found no live service.
    if (!reply || reply->error()) return Unreachable(response, redis.get());
    if (const std::string* address = reply->text()) return Answer(response, 200, json{{"address", *address}});
    Refuse(response, 503, "no room service is available");
  }

  void RouteCode(httplib::Response& response, RedisConnection& redis, const FleetPartition& partition,
                 const std::string& code) {
    // The reply is {1, address} when a live service holds the code, else {0, id, address, id,
    // address, ...} with the live services.
    const auto reply = redis.Eval(fleet_keys::kCodeScript,
                                  {fleet_keys::NameKey(partition, code), std::string(fleet_keys::kServices)},
                                  {std::string(fleet_keys::kServicePrefix)});
    const auto* items = reply ? reply->array() : nullptr;
    if (items == nullptr || items->empty() || (*items)[0].integer() == nullptr)
      return Unreachable(response, redis);
    if (*(*items)[0].integer() == 1 && items->size() == 2 && (*items)[1].text() != nullptr)
      return Answer(response, 200, json{{"address", *(*items)[1].text()}});
    const std::optional<std::string> secret = Secret(redis);
    if (!secret) return Unreachable(response, redis);
    // Rendezvous hashing: the same live service for a code whatever the order of the list, and only the
    // codes of a service that comes or goes move.
    const std::string* best = nullptr;
    std::size_t best_weight = 0;
    const std::string stem = *secret + "\n" + fleet_keys::PartitionText(partition) + "\n" + code + "\n";
    // Item 0 is the flag, so pairs start at 1: two services make five items and i takes 1 and 3.
    // With no service the loop does not run and the answer is 503.
    for (std::size_t i = 1; i + 1 < items->size(); i += 2) {
      const std::string* id = (*items)[i].text();
      const std::string* address = (*items)[i + 1].text();
      if (id == nullptr || address == nullptr) continue;
      // Only the id differs between rounds, so each service draws its own weight for this code. If
      // A gets 7, B 9 and C 4, B wins; losing A or C changes nothing, and without B the code moves
      // to A.
      const std::size_t weight = std::hash<std::string>{}(stem + *id);
      if (best == nullptr || weight > best_weight) {
        best = address;
        best_weight = weight;
      }
    }
    if (best == nullptr) return Refuse(response, 503, "no room service is available");
    Answer(response, 200, json{{"address", *best}});
  }

  // Shared by every directory of the fleet, so they all give one answer for a code.
  std::optional<std::string> Secret(RedisConnection& redis) {
    // The first pass creates a missing secret and the second reads it back. NX writes only if the
    // key is still absent, so directories that race return the one stored value, not the one each
    // made up.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto reply = redis.Command({"GET", std::string(fleet_keys::kSecret)});
      if (!reply || reply->error()) return std::nullopt;
      if (const std::string* secret = reply->text()) return *secret;
      if (!redis.Command({"SET", std::string(fleet_keys::kSecret), RandomSecret(), "NX"}))
        return std::nullopt;
    }
    return std::nullopt;
  }

  const DirectorySettings settings_;
  httplib::Server server_;
  std::uint16_t port_ = 0;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<RedisConnection>> idle_;
};

Directory::Directory(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
Directory::~Directory() = default;

// The port is already bound when the caller gets the object, so port() is valid before Run. The
// private constructor rules out make_unique for the outer object.
std::unique_ptr<Directory> Directory::Create(const DirectorySettings& settings, std::string& error) {
  auto impl = std::make_unique<Impl>(settings);
  if (!impl->Bind(error)) return nullptr;
  return std::unique_ptr<Directory>(new Directory(std::move(impl)));
}

std::uint16_t Directory::port() const {
  return impl_->port();
}
void Directory::Run() {
  impl_->Run();
}
void Directory::Stop() {
  impl_->Stop();
}

}  // namespace rooms
