// brevanta-cloud under load over loopback, with 1,000,000 ranked players in its database: listings
// (the top 100 and the requester's rank), and durable saves. The service is the release program itself,
// started on a free port; the players are brevanta-cloud-load's (own identities, linked accounts).
//
// BREVANTA_CLOUD_BENCH_PLAYERS sets the number of ranked players (default 1,000,000); the seeded
// database is kept under the build folder and reused by later runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "cloud/load/load_run.h"
#include "cloud/sqlite_storage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::int64_t RankedPlayers() {
  const char* text = std::getenv("BREVANTA_CLOUD_BENCH_PLAYERS");
  return text ? std::max<std::int64_t>(1, std::atoll(text)) : 1'000'000;
}

// The service with its seeded database, started once for every benchmark of this program.
class Service {
 public:
  static Service& Get() {
    static Service service;
    return service;
  }
  int port() const { return port_; }
  const std::string& error() const { return error_; }

  ~Service() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  Service() {
    const std::int64_t players = RankedPlayers();
    const fs::path data = fs::path(BREVANTA_BENCH_DATA_DIR) / ("cloud-" + std::to_string(players));
    if (!fs::exists(data / "cloud.db")) {
      fs::create_directories(data);
      fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
      const auto start = std::chrono::steady_clock::now();
      cloud::SqliteStorage::SeedForBenchmark(data / "cloud.db", players, std::time(nullptr));
      std::fprintf(stderr, "seeded %lld ranked players in %.1f s\n", static_cast<long long>(players),
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const fs::path log = data.parent_path() / (data.filename().string() + ".log");
    std::vector<std::string> args = {BREVANTA_CLOUD_BINARY,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--data",
                                     data.string(),
                                     "--threads",
                                     "256",
                                     "--log-level",
                                     "warn",
                                     "--password-iterations",
                                     "1000",
                                     "--requests-per-second",
                                     "1000000",
                                     "--request-burst",
                                     "1000000",
                                     "--creations-per-second",
                                     "1000000",
                                     "--creation-burst",
                                     "1000000",
                                     // The load's players gain XP far faster than any player could, and
                                     // all of them connect from one address.
                                     "--max-xp-per-minute",
                                     "1000000000000",
                                     "--max-xp-per-day",
                                     "1000000000000",
                                     "--max-connections-per-address",
                                     "100000"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // At --log-level warn the service prints nothing when it listens; it has listened once the port
    // answers, and the port is found from the process's socket.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      port_ = ListeningPort(pid_);
      if (port_ > 0) return;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    error_ = "brevanta-cloud did not start: " + text.str();
  }

  // The TCP port the process listens on, from /proc (0 when none yet).
  static int ListeningPort(pid_t pid) {
    std::vector<std::string> inodes;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
    }
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    while (std::getline(tcp, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode;
      if (state != "0A") continue;  // LISTEN
      if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end()) continue;
      return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    }
    return 0;
  }

  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

void Report(benchmark::State& state, const cloud::load::LoadReport& report) {
  state.counters["req_per_s"] = report.total.per_second;
  state.counters["p50_ms"] = report.total.p50_ms;
  state.counters["p99_ms"] = report.total.p99_ms;
  state.counters["errors"] = static_cast<double>(report.total.errors);
  state.counters["ranked_players"] = static_cast<double>(RankedPlayers());
  state.SetLabel("\n" + cloud::load::FormatReport(report));
}

void Run(benchmark::State& state, double saveShare, std::vector<std::string> periods) {
  Service& service = Service::Get();
  if (service.port() <= 0) {
    state.SkipWithError(service.error().c_str());
    return;
  }
  cloud::load::LoadSettings settings;
  settings.port = service.port();
  settings.connections = static_cast<int>(state.range(0));
  settings.players = 1000;
  settings.seconds = 10;
  settings.save_share = saveShare;
  settings.periods = std::move(periods);
  for (auto _ : state) {
    const cloud::load::LoadReport report = cloud::load::RunLoad(settings);
    if (!report.error.empty()) {
      state.SkipWithError(report.error.c_str());
      return;
    }
    state.SetIterationTime(report.seconds);
    Report(state, report);
  }
}

// The all-time top 100 with the requester's rank, as the leaderboard screen asks.
void BM_ListingTop100AndRank(benchmark::State& state) {
  Run(state, 0.0, {"alltime"});
}
BENCHMARK(BM_ListingTop100AndRank)->Arg(50)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The three boards in turn: the period boards rank by the month's and week's sums.
void BM_ListingAllPeriods(benchmark::State& state) {
  Run(state, 0.0, {"alltime", "monthly", "weekly"});
}
BENCHMARK(BM_ListingAllPeriods)->Arg(50)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Durable saves only (acknowledged after the commit's fsync).
void BM_DurableSaves(benchmark::State& state) {
  Run(state, 1.0, {});
}
BENCHMARK(BM_DurableSaves)->Arg(50)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What a live game sends: mostly listings, one save in ten.
void BM_MixedListingsAndSaves(benchmark::State& state) {
  Run(state, 0.1, {"alltime", "monthly", "weekly"});
}
BENCHMARK(BM_MixedListingsAndSaves)->Arg(50)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
