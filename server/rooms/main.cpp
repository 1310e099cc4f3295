// brevanta-rooms: the room service on ENet; with --redis, one service of a fleet; `brevanta-rooms
// directory` is the fleet's directory.
#include <signal.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "rooms/directory.h"
#include "rooms/redis_fleet.h"
#include "rooms_enet/enet_server.h"
#include "transport/endpoint.h"

namespace {

// Reports a bad value itself, naming the flag it came from, so a caller that gets an empty result
// only has to return its exit code. The parsing is all ParseEndpoint's; `flag` serves the message
// alone.
std::optional<rooms::transport::Endpoint> Endpoint(const std::string& text, const char* flag) {
  auto endpoint = rooms::transport::ParseEndpoint(text);
  if (!endpoint) std::fprintf(stderr, "brevanta-rooms: %s wants HOST:PORT, got '%s'\n", flag, text.c_str());
  return endpoint;
}

// Has to run before any other thread is started: a new thread inherits the signal mask of the one
// that starts it, so a thread started earlier would still have SIGINT and SIGTERM unblocked and
// could take the default action, ending the process without the shutdown below. The returned set
// is what the caller hands to sigwait. A signal that arrives between this call and sigwait stays
// pending and is picked up there, so a stop asked for during startup takes effect once startup is
// done.
sigset_t BlockStopSignals() {
  // Signals are taken synchronously by this thread; the serving threads never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// Runs the directory until a stop signal. Returns 2 for an address that does not parse, 1 when the
// directory cannot be made and 0 after a signal, the same codes main uses for the room service.
int RunDirectory(const std::string& listen, const std::string& redis, std::int64_t slot_ms, int threads) {
  const auto at = Endpoint(listen, "--listen");
  const auto store = Endpoint(redis, "--redis");
  // Both addresses are parsed before either is tested, so one run reports both when both are
  // wrong.
  if (!at || !store) return 2;
  rooms::DirectorySettings settings;
  settings.host = at->host;
  settings.port = at->port;
  settings.redis_host = store->host;
  settings.redis_port = store->port;
  settings.slot_ttl = std::chrono::milliseconds(slot_ms);
  settings.threads = threads;
  // Comes before Create and before the serving thread, so that whatever threads they start inherit
  // the blocked mask.
  sigset_t signals = BlockStopSignals();
  std::string error;
  std::unique_ptr<rooms::Directory> directory = rooms::Directory::Create(settings, error);
  if (directory == nullptr) {
    spdlog::critical("{}", error);
    return 1;
  }
  spdlog::info("brevanta-rooms directory listening on http://{}:{} (Redis at {})", settings.host,
               directory->port(), redis);
  {
    // Run occupies its own thread while this one waits for a signal. The lambda takes no stop
    // token, so the stop request jthread makes in its destructor does not reach Run; Stop has to
    // be called before the closing brace, where the destructor joins the thread, or the join would
    // wait on a Run that nobody told to end.
    std::jthread serving([&] { directory->Run(); });
    int signal = 0;
    sigwait(&signals, &signal);
    spdlog::info("signal {}: shutting down", signal);
    directory->Stop();
  }
  return 0;
}

}  // namespace

// Goes from cheap to costly: parse the flags, convert and check the settings, block the signals,
// make the fleet and the server, announce the service, then serve until a signal. Bad settings end
// it with 2 before a thread or socket exists, except for the --public check, which needs the bound
// server. A server that cannot be made gives 1, a signalled stop 0.
int main(int argc, char** argv) {
  rooms::enet::ServerSettings server;
  rooms::Settings service;
  std::string listen = "127.0.0.1:5055";
  std::string log_level = "info";
  // This default and the next replace whatever ServerSettings holds, since both are assigned after
  // parsing whether or not their flag was given.
  std::int64_t peer_timeout_ms = 10000;
  std::int64_t stats_interval_s = 10;
  // Durations and sizes are parsed as plain integers in the unit their flag names, then converted
  // back after parsing. Starting from the structs' own values makes --help show the real defaults
  // and lets a flag that is not given carry its default through.
  std::int64_t min_round_us = server.min_round.count();
  std::int64_t max_message_bytes = static_cast<std::int64_t>(service.limits.max_message_bytes);
  // The shift drops any part of a megabyte, and the value is shifted back later even when the flag
  // is not given. A default of 1 GiB becomes 1024 and returns unchanged; one that is not a whole
  // number of MiB would come back rounded down.
  std::int64_t max_memory_mb = static_cast<std::int64_t>(service.max_memory_bytes >> 20);
  // duration_cast truncates, so a default finer than the flag's unit would lose its remainder on
  // the way through, here and in the casts below.
  std::int64_t pending_timeout_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(server.pending_timeout).count();
  std::int64_t idle_timeout_s =
      std::chrono::duration_cast<std::chrono::seconds>(service.idle_timeout).count();
  std::int64_t guess_memory_s =
      std::chrono::duration_cast<std::chrono::seconds>(service.guess_memory).count();
  std::string cookie_key_file;
  std::int64_t match_start_grace_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(service.match_start_grace).count();

  std::string redis;
  std::string public_address;
  std::int64_t heartbeat_ms = 1000;
  // Three heartbeats long, so one late or failed renewal does not by itself let the registration
  // lapse. Raising one default without the other can break the check after parsing that this stays
  // the longer.
  std::int64_t heartbeat_ttl_ms = 3000;

  CLI::App app{"brevanta-rooms: rooms, matchmaking and relay for online matches"};
  app.set_version_flag("--version", std::string("brevanta-rooms ") + BREVANTA_VERSION_LABEL_TEXT);
  app.add_option("--listen", listen, "Address and first port to listen on (HOST:PORT)")
      ->capture_default_str();
  // Options bound straight to a settings field are written by the parser and need no conversion
  // later. capture_default_str reads the variable at the moment it is called, so each variable
  // must hold its default before its option is added. The host count in the help text is worked
  // out on the machine that prints it.
  app.add_option("--hosts", server.hosts,
                 "ENet hosts on consecutive ports from the listen port, one thread each (0: half the cores, "
                 "1 to 8, here " +
                     std::to_string(rooms::enet::DefaultHosts()) + ")")
      ->capture_default_str()
      ->check(CLI::Range(0, 64));
  app.add_option("--peers-per-host", server.peers_per_host,
                 "Peers each host serves; past it a new peer is told ServerFull and tries the next port")
      ->capture_default_str()
      ->check(CLI::Range(1, 4095));
  app.add_option("--max-peers-per-address", server.max_peers_per_address,
                 "Connected peers one source address may hold on each host")
      ->capture_default_str()
      ->check(CLI::Range(1, 4095));
  app.add_option("--max-pending-per-host", server.max_pending_per_host,
                 "Half-open connections (handshake not finished) each host keeps")
      ->capture_default_str()
      ->check(CLI::Range(1, 4095));
  app.add_option("--max-pending-per-address", server.max_pending_per_address,
                 "Half-open connections one source address may hold on each host")
      ->capture_default_str()
      ->check(CLI::Range(1, 4095));
  app.add_option("--max-pending-per-source", server.max_pending_per_source,
                 "Half-open connections one source address and port may hold on each host")
      ->capture_default_str()
      ->check(CLI::Range(1, 4095));
  app.add_option("--pending-timeout-ms", pending_timeout_ms,
                 "Drop a half-open connection that has not finished its handshake after this long")
      ->capture_default_str()
      ->check(CLI::Range(100, 60000));
  app.add_option("--peer-timeout-ms", peer_timeout_ms, "Drop a peer that stops answering after this long")
      ->capture_default_str()
      ->check(CLI::Range(1000, 600000));
  app.add_option("--min-round-us", min_round_us,
                 "Shortest time between two service rounds; more gathers more traffic per round")
      ->capture_default_str()
      ->check(CLI::Range(0, 20000));
  app.add_option(
      "--cookie-key-file", cookie_key_file,
      "File holding the handshake cookies' key (32 hex digits); processes behind one address share "
      "it. Default: a random key per process");
  app.add_option("--log-level", log_level, "trace, debug, info, warn, error, critical or off")
      ->capture_default_str()
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
  app.add_option("--stats-interval-s", stats_interval_s, "Seconds between statistics lines (0: none)")
      ->capture_default_str()
      ->check(CLI::Range(0, 3600));
  app.add_option("--max-peers", service.max_peers, "Connections the service accepts")->capture_default_str();
  app.add_option("--max-rooms", service.max_rooms, "Rooms the service holds")->capture_default_str();
  app.add_option("--max-actors-per-room", service.max_actors_per_room, "Largest room")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000));
  app.add_option("--max-messages-per-second", service.max_messages_per_second,
                 "Sustained messages per second a peer may send before it is disconnected")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--message-burst", service.message_burst, "Messages a peer may send at once")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--max-message-bytes", max_message_bytes, "Largest frame a peer may send")
      ->capture_default_str()
      ->check(CLI::Range(256, 65536));
  app.add_option("--max-room-state-bytes", service.max_room_state_bytes,
                 "Room properties, cached objects and view owners one room may hold, in entry-event bytes")
      ->capture_default_str();
  app.add_option("--max-player-state-bytes", service.max_actor_state_bytes,
                 "Nick name and properties one player may hold, in entry-event bytes")
      ->capture_default_str();
  app.add_option("--max-properties", service.max_properties, "Properties per room and per player")
      ->capture_default_str();
  app.add_option("--max-objects-per-room", service.max_objects_per_room, "Networked objects one room caches")
      ->capture_default_str();
  app.add_option("--max-views-per-room", service.max_views_per_room,
                 "Views of objects plus scene views with a moved owner, per room")
      ->capture_default_str();
  // The upper end is 2^20 MB, that is 2^40 bytes, so the shift back to bytes stays well within 64
  // bits. Both bounds are spelled as std::int64_t because Range takes one type for the pair.
  app.add_option("--max-memory-mb", max_memory_mb,
                 "Estimated memory of all rooms and connections past which new rooms are refused")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 20));
  app.add_option("--name-attempts-per-minute", service.name_attempts_per_minute,
                 "Failed joins, creations and rejoins by room name a connection may make per minute")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--name-attempt-burst", service.name_attempt_burst,
                 "Of those, how many at once before the connection is closed")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--name-attempts-per-minute-per-address", service.name_attempts_per_minute_per_address,
                 "The same per source address, over all its connections; past it the address's joins by "
                 "name are refused (nobody is closed for it)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--name-attempt-burst-per-address", service.name_attempt_burst_per_address,
                 "Of those, how many at once per source address")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--name-attempts-per-minute-per-prefix", service.name_attempts_per_minute_per_prefix,
                 "The same per network (/24 or IPv6 /48); past it the network's joins by name are refused")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--name-attempt-burst-per-prefix", service.name_attempt_burst_per_prefix,
                 "Of those, how many at once per network")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--name-attempts-per-minute-total", service.name_attempts_per_minute_total,
                 "The same over the whole service; past it every address that missed lately is refused")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--name-attempt-burst-total", service.name_attempt_burst_total,
                 "Of those, how many at once over the whole service")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--guess-memory-s", guess_memory_s,
                 "Once the service-wide bound is passed, how long an address that missed is refused joins "
                 "by name")
      ->capture_default_str()
      ->check(CLI::Range(1, 86400));
  app.add_option("--rooms-per-minute", service.rooms_per_minute, "Rooms one connection may make per minute")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--rooms-per-minute-per-address", service.rooms_per_minute_per_address,
                 "Rooms one source address may make per minute, over all its connections")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  // A fraction, not a percentage: 0.25 of a 1024 MB budget is 256 MB for the rooms made from one
  // address.
  app.add_option("--memory-share-per-address", service.memory_share_per_address,
                 "Share of the memory budget the rooms made from one address may hold")
      ->capture_default_str()
      ->check(CLI::Range(0.0001, 1.0));
  app.add_option("--room-reserve-bytes", service.room_reserve_bytes,
                 "Estimated memory set aside for every room, which it may always use: a match in play "
                 "never loses a turn start or a property to a spent budget")
      ->capture_default_str();
  app.add_option("--max-roomless-per-address", service.max_roomless_per_address,
                 "Connections in no room one address may hold; past it the one in no room longest makes way")
      ->capture_default_str()
      ->check(CLI::Range(1, 65536));
  app.add_option("--match-start-grace-ms", match_start_grace_ms,
                 "A random room's joiner that leaves later than this after the room filled, with nothing of "
                 "a match begun by the master, counts against the master")
      ->capture_default_str()
      ->check(CLI::Range(0, 600000));
  app.add_option("--squat-strikes", service.squat_strikes,
                 "Rooms a connection may fill as master and never begin before its rooms are no longer "
                 "offered to random matchmaking")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  app.add_option("--idle-timeout-s", idle_timeout_s, "Close a connection that sends nothing for this long")
      ->capture_default_str()
      ->check(CLI::Range(5, 86400));
  app.add_option("--app-id", service.app_ids, "Accept only these application ids (repeatable; default any)");
  app.add_option("--redis", redis,
                 "HOST:PORT of the Redis a fleet of services shares: register there for the directory, and "
                 "claim private room codes across the fleet (default: a service alone)");
  app.add_option("--public", public_address,
                 "HOST:PORT players reach this service at, as the directory hands it out (default: the "
                 "listen address and its first bound port)");
  app.add_option("--heartbeat-ms", heartbeat_ms, "With --redis: how often the registration is renewed")
      ->capture_default_str()
      ->check(CLI::Range(50, 60000));
  app.add_option("--heartbeat-ttl-ms", heartbeat_ttl_ms,
                 "With --redis: how long the registration (and the codes it holds) outlives its last "
                 "heartbeat")
      ->capture_default_str()
      ->check(CLI::Range(100, 600000));

  // The subcommand has its own --listen and --redis, bound to these variables and not to the
  // service's. The position on the command line decides which is meant: a --redis before the word
  // `directory` sets the service's variable, which the directory never reads. --log-level belongs
  // to the main command and so goes before that word.
  std::string directory_listen = "127.0.0.1:5070";
  std::string directory_redis = "127.0.0.1:6379";
  std::int64_t slot_ms = 10000;
  int directory_threads = 8;
  CLI::App* directory = app.add_subcommand(
      "directory", "Serve the fleet's directory over HTTP: which service a player connects to");
  directory->add_option("--listen", directory_listen, "Address and port to serve HTTP on (HOST:PORT)")
      ->capture_default_str();
  directory->add_option("--redis", directory_redis, "HOST:PORT of the fleet's Redis")->capture_default_str();
  directory
      ->add_option("--pair-wait-ms", slot_ms,
                   "How long the service chosen for a random searcher is kept for the next searcher")
      ->capture_default_str()
      ->check(CLI::Range(100, 600000));
  directory->add_option("--threads", directory_threads, "Requests served at once")
      ->capture_default_str()
      ->check(CLI::Range(1, 256));
  // The macro returns from main on --help, --version and any parse or range error, with CLI11's
  // exit code, so everything below can rely on the ranges checked above.
  CLI11_PARSE(app, argc, argv);
  // Set before the first log line and for both modes. spdlog turns a name it does not know into
  // `off`, so the list of accepted names on --log-level is what keeps a typo from silencing the
  // log.
  spdlog::set_level(spdlog::level::from_str(log_level));
  // Leaves before any of the service's own checks, so the directory neither reads the cookie key
  // file nor validates room settings.
  if (directory->parsed()) return RunDirectory(directory_listen, directory_redis, slot_ms, directory_threads);
  // Each value passes its own range alone, so the pair needs a check: with --heartbeat-ms 5000 and
  // the default lifetime of 3000, the registration would expire two seconds before each renewal.
  // Equal values are refused too.
  if (!redis.empty() && heartbeat_ttl_ms <= heartbeat_ms) {
    std::fprintf(stderr, "brevanta-rooms: --heartbeat-ttl-ms must be longer than --heartbeat-ms\n");
    return 2;
  }
  if (!cookie_key_file.empty()) {
    // The key is a secret: a message about it names the file, never what it holds.
    std::ifstream in(cookie_key_file);
    // Reading from a file that did not open throws nothing and leaves the text empty, so the open
    // test can wait until after parsing; a missing file and a malformed key then share one
    // message. Either one stops the start instead of falling back to a random key, which other
    // processes behind the same address would not share.
    std::stringstream text;
    text << in.rdbuf();
    server.cookie_key = rooms::enet::ParseCookieKey(text.str());
    if (!in.is_open() || !server.cookie_key) {
      std::fprintf(stderr, "brevanta-rooms: --cookie-key-file '%s' must hold 32 hexadecimal digits\n",
                   cookie_key_file.c_str());
      return 2;
    }
  }

  const auto endpoint = Endpoint(listen, "--listen");
  if (!endpoint) return 2;
  server.host = endpoint->host;
  server.port = endpoint->port;
  server.peer_timeout = std::chrono::milliseconds(peer_timeout_ms);
  server.stats_interval = std::chrono::seconds(stats_interval_s);
  server.min_round = std::chrono::microseconds(min_round_us);
  server.pending_timeout = std::chrono::milliseconds(pending_timeout_ms);
  service.limits.max_message_bytes = static_cast<std::size_t>(max_message_bytes);
  // Widened before the shift, so the multiplication happens in std::size_t: 512 becomes 536870912
  // bytes.
  service.max_memory_bytes = static_cast<std::size_t>(max_memory_mb) << 20;
  service.idle_timeout = std::chrono::seconds(idle_timeout_s);
  service.guess_memory = std::chrono::seconds(guess_memory_s);
  service.match_start_grace = std::chrono::milliseconds(match_start_grace_ms);
  // Has to follow the conversions above, since it judges the service settings as they will be
  // used. Only `service` is passed; the values in `server` have had the parser's ranges and the
  // endpoint parse.
  if (const auto problem = rooms::Validate(service)) {
    std::fprintf(stderr, "brevanta-rooms: %s\n", problem->c_str());
    return 2;
  }
  std::optional<rooms::transport::Endpoint> store;
  // The assignment inside the condition is intended: the address is parsed only when one was
  // given, and from here on a filled `store` is what marks this service as part of a fleet.
  if (!redis.empty() && !(store = Endpoint(redis, "--redis"))) return 2;
  // Only the form is checked and the parsed result is dropped; the fleet is later given the text
  // as typed. A malformed value is refused even without --redis, where it would not be used.
  if (!public_address.empty() && !Endpoint(public_address, "--public")) return 2;
  // Placed ahead of the fleet and the server so that threads started by either inherit the mask.
  sigset_t signals = BlockStopSignals();

  // Made before the server and gone after it: the service holds it to the end.
  std::unique_ptr<rooms::RedisFleet> fleet;
  if (store) {
    rooms::RedisFleetSettings settings;
    settings.redis_host = store->host;
    settings.redis_port = store->port;
    settings.heartbeat = std::chrono::milliseconds(heartbeat_ms);
    settings.ttl = std::chrono::milliseconds(heartbeat_ttl_ms);
    // Made here because the server needs the pointer, but started only further down, once the
    // bound ports are known.
    fleet = std::make_unique<rooms::RedisFleet>(settings);
  }
  std::string error;
  // The server gets a plain pointer, null for a service alone; ownership stays with `fleet` here.
  std::unique_ptr<rooms::enet::Server> rooms_server =
      rooms::enet::Server::Create(server, service, error, fleet.get());
  if (rooms_server == nullptr) {
    spdlog::critical("{}", error);
    return 1;
  }
  if (fleet) {
    if (public_address.empty()) {
      // A wildcard address says where to listen, not where to connect, so it cannot be handed to
      // players. This return comes after the server is made; the unique_ptrs then release the
      // server first and the fleet second.
      if (server.host == "0.0.0.0" || server.host == "::") {
        spdlog::critical("--public is needed when listening on every address: players need one to reach");
        return 2;
      }
      public_address = server.host + ":" + std::to_string(rooms_server->ports().front());
    }
    // The directory spreads players over the service's ports when they follow each other (a port of the
    // kernel's choosing for each host does not).
    const std::vector<std::uint16_t> ports = rooms_server->ports();
    // Counts the unbroken run from the first port and stops at the first gap: 5055, 5056, 5057
    // gives 3, while 5055, 5056, 6000 gives 2. A single port gives 1. The sum is done in
    // std::size_t, so it does not wrap at 65535.
    std::size_t consecutive = 1;
    while (consecutive < ports.size() && ports[consecutive] == ports[0] + consecutive) ++consecutive;
    // Capacity is counted from the bound ports because server.hosts may be 0, meaning a number
    // chosen at run time. Four ports of 1000 peers each are announced as 4000.
    fleet->Start(public_address, ports.size() * server.peers_per_host, consecutive);
  }
  {
    // Unlike the directory's thread, this one takes a stop token, so no explicit stop call is
    // needed: at the closing brace jthread requests the stop and then joins, and the block is left
    // only once Run has returned.
    std::jthread serving([&](std::stop_token stop) { rooms_server->Run(stop); });
    int signal = 0;
    sigwait(&signals, &signal);
    spdlog::info("signal {}: shutting down", signal);
  }
  // Must stay after the block, since Run uses the server until the thread is joined, and before
  // `fleet` goes, which the service still points to.
  rooms_server.reset();
  return 0;
}
