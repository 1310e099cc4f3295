// brevanta-cloud: the game's backend over HTTP.
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "cloud/pg_storage.h"
#include "cloud/push_command.h"
#include "cloud/seed.h"
#include "cloud/server.h"
#include "cloud/sqlite_storage.h"
#include "cloud/store_copy.h"

namespace {

// An empty variable counts as unset. XDG_DATA_HOME=/x gives /x/brevanta/cloud; without it the
// folder goes under HOME, and without that under the working directory.
std::filesystem::path DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / "brevanta" / "cloud";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "brevanta" / "cloud";
}

// brevanta-cloud seed: fills the database of a data folder with generated players.
int Seed(const std::filesystem::path& data, const cloud::SeedOptions& options, bool players,
         const std::vector<std::string>& friends) {
  std::error_code ec;
  if (!std::filesystem::exists(data, ec)) {
    std::filesystem::create_directories(data, ec);
    if (ec) {
      std::fprintf(stderr, "brevanta-cloud seed: cannot create %s: %s\n", data.c_str(), ec.message().c_str());
      return 1;
    }
  }
  // The folder holds password hashes: the owner's only, as the service keeps it.
  std::filesystem::permissions(data, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  ::umask(0077);
  // The signing key is left as it is: one that others could read is the service's to refuse.
  for (const auto& entry : std::filesystem::directory_iterator(data, ec)) {
    if (entry.is_regular_file(ec) && entry.path().filename() != "signing.key") {
      std::filesystem::permissions(entry.path(),
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::replace, ec);
    }
  }
  std::string error;
  const bool keyFound = std::filesystem::exists(data / "signing.key", ec);
  std::unique_ptr<cloud::SqliteStorage> storage =
      cloud::SqliteStorage::Open(data / "cloud.db", {.expect_schema = keyFound}, error);
  if (!storage) {
    std::fprintf(stderr, "brevanta-cloud seed: %s\n", error.c_str());
    return 1;
  }
  try {
    if (players) {
      const std::optional<cloud::SeedReport> report = cloud::SeedPlayers(*storage, options, error);
      if (!report) {
        std::fprintf(stderr, "brevanta-cloud seed: %s\n", error.c_str());
        return 1;
      }
      std::printf("seeded %lld players (%lld saves) into %s\n", static_cast<long long>(report->players),
                  static_cast<long long>(report->saves), (data / "cloud.db").c_str());
    }
    if (!friends.empty()) {
      if (!cloud::MakeFriends(*storage, friends, options.now, error)) {
        std::fprintf(stderr, "brevanta-cloud seed: %s\n", error.c_str());
        return 1;
      }
      std::printf("made %zu pairs of friends in %s\n", friends.size(), (data / "cloud.db").c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brevanta-cloud seed: %s\n", e.what());
    return 1;
  }
  return 0;
}

// brevanta-cloud migrate: brings a store's schema to this program's version and exits.
int Migrate(const std::filesystem::path& data, const std::string& database) {
  std::string error;
  if (!database.empty()) {
    std::unique_ptr<cloud::PgStorage> storage =
        cloud::PgStorage::Open(database, {.connections = 1, .boards = false}, error);
    if (!storage) {
      std::fprintf(stderr, "brevanta-cloud migrate: the database: %s\n", error.c_str());
      return 1;
    }
    std::printf("the database is at schema version %d\n", storage->SchemaVersion());
    return 0;
  }
  std::error_code ec;
  if (!std::filesystem::exists(data / "cloud.db", ec)) {
    std::fprintf(stderr, "brevanta-cloud migrate: %s holds no database\n", data.c_str());
    return 1;
  }
  const bool keyFound = std::filesystem::exists(data / "signing.key", ec);
  if (!cloud::SqliteStorage::Open(data / "cloud.db", {.expect_schema = keyFound}, error)) {
    std::fprintf(stderr, "brevanta-cloud migrate: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s is at schema version %d\n", (data / "cloud.db").c_str(),
              cloud::SqliteStorage::kSchemaVersion);
  return 0;
}

// brevanta-cloud copy: the data folder's players, logins, push store and keys into a new PostgreSQL
// database.
int Copy(const std::filesystem::path& data, const std::string& database) {
  std::string error;
  const std::optional<cloud::CopyReport> report = cloud::CopyFolderToPostgres(data, database, error);
  if (!report) {
    std::fprintf(stderr, "brevanta-cloud copy: %s\n", error.c_str());
    return 1;
  }
  std::printf(
      "copied %lld accounts, %lld identities, %lld records, %lld period totals, %lld device logins, %lld "
      "push "
      "registrations and %lld push messages\n",
      static_cast<long long>(report->accounts), static_cast<long long>(report->identities),
      static_cast<long long>(report->records), static_cast<long long>(report->period_scores),
      static_cast<long long>(report->device_logins), static_cast<long long>(report->push_registrations),
      static_cast<long long>(report->push_messages));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cloud::ServerOptions options;
  cloud::Limits& limits = options.settings.limits;
  std::string listen = "127.0.0.1:5080";
  std::string data = DefaultDataDir().string();
  std::string log_level = "info";
  std::int64_t identity_ttl_s = options.settings.identity_token_ttl.count();

  CLI::App app{"brevanta-cloud: leaderboards, cloud profiles, identities and the stand-in social network"};
  app.set_version_flag("--version", std::string("brevanta-cloud ") + BREVANTA_VERSION_LABEL_TEXT);
  app.add_option("--listen", listen, "Address to listen on (HOST:PORT; port 0 picks a free one)")
      ->capture_default_str();
  app.add_option("--data", data, "Folder of the database and the signing key (created owner-only)")
      ->capture_default_str();
  app.add_option("--database", options.database,
                 "A PostgreSQL URL (postgresql://...) that several processes serve together, instead of the "
                 "data folder's database");
  app.add_option("--database-connections", options.database_connections,
                 "Connections this process holds to the database at most (all processes' together must stay "
                 "within the server's max_connections)")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000));
  app.add_option("--threads", options.threads, "Worker threads; each serves one request at a time")
      ->capture_default_str()
      ->check(CLI::Range(1, 4096));
  app.add_option("--log-level", log_level, "trace, debug, info, warn, error, critical or off")
      ->capture_default_str()
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
  app.add_option("--max-body-bytes", limits.max_body_bytes, "Largest request body")
      ->capture_default_str()
      ->check(CLI::Range(1024, 1 << 20));
  app.add_option("--max-rows", limits.max_rows, "Most rows one listing returns")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000));
  app.add_option("--max-score-delta", limits.max_score_delta, "Largest XP gain one save may add to a period")
      ->capture_default_str()
      ->check(CLI::Range(0, 1000000));
  app.add_option("--requests-per-second", limits.requests_per_second, "Sustained requests per identity")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--request-burst", limits.request_burst, "Requests one identity may send at once")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--creations-per-second", limits.creations_per_second,
                 "Sustained identities and logins per remote address")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--creation-burst", limits.creation_burst,
                 "Identities and logins one address may ask at once")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--identity-token-ttl-s", identity_ttl_s, "Lifetime of an identity token")
      ->capture_default_str()
      ->check(CLI::Range(60, 86400 * 30));
  app.add_option("--password-iterations", options.settings.password_iterations,
                 "PBKDF2 rounds for new stand-in passwords")
      ->capture_default_str()
      ->check(CLI::Range(1000, 10000000));
  app.add_option("--max-xp-per-minute", limits.max_xp_per_minute,
                 "Most XP a player's total and periods may gain in a minute")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40));
  app.add_option("--max-xp-per-day", limits.max_xp_per_day,
                 "Most XP a player may gain in a day; also the most a first save may bring")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40));
  app.add_option("--login-free-failures", limits.login_free_failures,
                 "Failed logins of an account before each further one doubles its wait")
      ->capture_default_str()
      ->check(CLI::Range(0, 1000));
  app.add_option("--login-max-delay-s", limits.login_max_delay_s,
                 "Longest wait between logins to an account after failures")
      ->capture_default_str()
      ->check(CLI::Range(1, 86400));
  cloud::ConnectionLimits& connections = options.settings.connections;
  app.add_option("--head-timeout-ms", connections.head_timeout_ms,
                 "Time a request's head (request line and headers) has to arrive")
      ->capture_default_str()
      ->check(CLI::Range(100, 600000));
  app.add_option("--body-timeout-ms", connections.body_timeout_ms, "Time a request's body has to arrive")
      ->capture_default_str()
      ->check(CLI::Range(100, 600000));
  app.add_option("--idle-timeout-ms", connections.idle_timeout_ms,
                 "Time a kept-alive connection may wait for its next request")
      ->capture_default_str()
      ->check(CLI::Range(100, 3600000));
  app.add_option("--max-connections-per-address", connections.max_connections_per_address,
                 "Open connections one remote address may hold")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  app.add_option("--max-connections", connections.max_connections, "Open connections in all")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  std::int64_t maxLogMb = options.settings.max_log_bytes >> 20;
  app.add_option("--max-log-mb", maxLogMb,
                 "Write-ahead log size at which the writer checkpoints and restarts it")
      ->capture_default_str()
      ->check(CLI::Range(1, 65536));
  app.add_option("--public-url", options.settings.public_url,
                 "How clients reach this service, for picture links (default: http://LISTEN)");

  cloud::SeedOptions seed;
  seed.now = std::time(nullptr);
  std::string seedData = data;
  CLI::App* seeding = app.add_subcommand(
      "seed", "Fill the database with generated players and their XP gains over the last weeks, then exit");
  seeding->add_option("--data", seedData, "Folder of the database")->capture_default_str();
  std::vector<std::string> friends;
  CLI::Option* playersOption =
      seeding->add_option("--players", seed.players, "How many players (needed unless --friends is given)")
          ->check(CLI::Range(std::int64_t{1}, std::int64_t{1'000'000}));
  seeding
      ->add_option("--seed", seed.seed,
                   "The same seed generates the same players; a seed is refused once used")
      ->capture_default_str();
  seeding->add_option("--at", seed.now, "Seconds since 1970 UTC at which the gains end (default: now)");
  seeding->add_option("--history-days", seed.history_days, "How far back the gains reach")
      ->capture_default_str()
      ->check(CLI::Range(1, 3650));
  std::string migrateData = data;
  std::string migrateDatabase;
  CLI::App* migrating =
      app.add_subcommand("migrate", "Bring the store's schema to this program's version, then exit");
  migrating->add_option("--data", migrateData, "Folder of the database")->capture_default_str();
  migrating->add_option("--database", migrateDatabase, "A PostgreSQL URL instead of the folder");
  std::string copyData = data;
  std::string copyDatabase;
  CLI::App* copying = app.add_subcommand(
      "copy",
      "Copy a data folder (players, logins, push store, keys) into a new PostgreSQL database, then exit");
  copying->add_option("--data", copyData, "Folder to copy from")->capture_default_str();
  copying->add_option("--database", copyDatabase, "The PostgreSQL URL to copy into")->required();
  cloud::AddPushOptions(app, options.settings.push);
  cloud::PushCommandOptions push;
  push.data = data;
  CLI::App* pushing = cloud::AddPushCommand(app, push);
  seeding->add_option("--friends", friends,
                      "NAME,NAME: makes two existing accounts friends of each other (may be repeated)");
  app.require_subcommand(0, 1);
  CLI11_PARSE(app, argc, argv);
  if (*seeding) {
    if (playersOption->count() == 0 && friends.empty()) {
      std::fprintf(stderr, "brevanta-cloud seed: --players or --friends is required\n");
      return 2;
    }
    return Seed(seedData, seed, playersOption->count() > 0, friends);
  }
  if (*pushing) return cloud::RunPushCommand(push);
  if (*migrating) return Migrate(migrateData, migrateDatabase);
  if (*copying) return Copy(copyData, copyDatabase);

  const std::size_t colon = listen.rfind(':');
  char* end = nullptr;
  const long port = colon == std::string::npos ? -1 : std::strtol(listen.c_str() + colon + 1, &end, 10);
  if (colon == std::string::npos || colon == 0 || !end || *end != '\0' || port < 0 || port > 65535) {
    std::fprintf(stderr, "brevanta-cloud: --listen wants HOST:PORT, got '%s'\n", listen.c_str());
    return 2;
  }
  options.host = listen.substr(0, colon);
  options.port = static_cast<int>(port);
  options.data_dir = data;
  options.settings.identity_token_ttl = std::chrono::seconds(identity_ttl_s);
  options.settings.max_log_bytes = maxLogMb << 20;
  spdlog::set_level(spdlog::level::from_str(log_level));

  // Signals are taken synchronously by this thread; the serving threads never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string error;
  std::unique_ptr<cloud::Server> server = cloud::Server::Create(options, error);
  if (!server) {
    spdlog::critical("{}", error);
    return 1;
  }
  // The URL may carry a password: only the data folder is named.
  spdlog::info("listening on {}:{} ({})", options.host, server->port(),
               options.database.empty() ? "data " + options.data_dir.string() : std::string("on PostgreSQL"));
  {
    std::jthread serving([&] { server->Run(); });
    int signal = 0;
    sigwait(&signals, &signal);
    spdlog::info("signal {}: shutting down", signal);
    server->Stop();
  }
  server.reset();
  return 0;
}
