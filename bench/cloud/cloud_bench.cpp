// brevanta-cloud under load over loopback, with 1,000,000 ranked players in its database: listings
// (the top 100 and the requester's rank), and durable saves. The service is the release program itself,
// started on a free port by the test rig's launcher; the players are brevanta-cloud-load's (own identities,
// linked accounts).
//
// BREVANTA_CLOUD_BENCH_PLAYERS sets the number of ranked players (default 1,000,000); the seeded
// database is kept under the build folder and reused by later runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "cloud/load/load_run.h"
#include "cloud/sqlite_storage.h"
#include "support/program.h"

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
  int port() const { return program_ && program_->started() ? program_->port() : 0; }
  const std::string& error() const { return error_; }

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
    program_ = std::make_unique<support::CloudProgram>(
        data, std::vector<std::string>{"--threads", "256", "--log-level", "warn", "--requests-per-second",
                                       "1000000", "--request-burst", "1000000", "--creations-per-second",
                                       "1000000", "--creation-burst", "1000000",
                                       // The load's players gain XP far faster than any player could, and
                                       // all of them connect from one address.
                                       "--max-xp-per-minute", "1000000000000", "--max-xp-per-day",
                                       "1000000000000", "--max-connections-per-address", "100000"});
    if (!program_->started()) error_ = "brevanta-cloud did not start: " + program_->startLog();
  }

  std::unique_ptr<support::CloudProgram> program_;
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
