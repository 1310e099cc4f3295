/*
 * Starts the room service, places the fault proxy in front of it and spreads the players over
 * threads of this process or over worker processes. Outcomes come back through one store, indexed
 * by player, while the main loop watches the shared shot count to time restarts and ends once as
 * many outcomes have been stored as there are players. That makes one rule central: each player
 * must be reported, whether it played, was skipped or went down with its worker. The worker side
 * speaks a small line protocol on its output, "shot" and "outcome" with JSON, which the parent
 * turns back into the same counters and outcomes.
 */
#include "soak/soak_run.h"

#include <signal.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "support/program.h"
#include "support/temp_folder.h"

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The _mt sink has a lock of its own, which it needs because the loggers of many player threads
// share it. Opening it empties the file, so two processes must not open the same path.
spdlog::sink_ptr OpenSink(const std::filesystem::path& path) {
  return std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), /*truncate=*/true);
}

// Plays players first to first + count - 1 on `threads` threads of this process, launched one at a time
// `gap` apart; `done` hears of each (on the thread that played it). Returns when all have finished.
void LaunchPlayers(const SoakSettings& settings, const std::string& roomsAddress, int first, int count,
                   int threads, std::chrono::milliseconds gap, const spdlog::sink_ptr& sink,
                   std::atomic<int>& turns, const std::atomic<bool>& stop,
                   const std::function<void(const PlayerOutcome&)>& done) {
  // Shared by all devices launched here, which therefore run one at a time; more worker processes,
  // not more threads, let devices run in parallel.
  std::mutex tickLock;
  std::mutex launchMutex;
  // Starts at the clock's epoch, so the first launch is due at once.
  Clock::time_point nextLaunch{};
  std::atomic<int> next{first};
  const auto start = Clock::now();
  const auto work = [&] {
    while (true) {
      // The atomic increment hands each index to exactly one thread.
      const int index = next++;
      if (index >= first + count) return;
      // Players past the limit are still reported, as skipped, because the caller waits for a full
      // count of outcomes.
      if (stop || Clock::now() - start > settings.launchLimit) {
        PlayerOutcome skipped;
        skipped.index = index;
        skipped.skipped = true;
        done(skipped);
        continue;
      }
      {
        // The slot is reserved under the lock but slept for outside it, so other threads can book
        // theirs meanwhile. With a gap of 150 ms, three threads arriving together start at 0, 150
        // and 300 ms.
        std::unique_lock lock(launchMutex);
        const auto at = std::max(Clock::now(), nextLaunch);
        nextLaunch = at + gap;
        lock.unlock();
        std::this_thread::sleep_until(at);
      }
      PlayerPlan plan;
      plan.index = index;
      plan.roomsAddress = roomsAddress;
      // Indices 0 and 1 play with the refund, 2 and 3 without it, and so on in fours.
      plan.refund = index % 4 < 2;  // both rules, and partners (neighbours in launch order) with either
      plan.rounds = settings.rounds;
      plan.frameSeconds = settings.frameSeconds;
      plan.limit = settings.playerLimit;
      // The same for every plan; the player adds its own index, so a device's seed does not depend
      // on which worker plays it.
      plan.seed = settings.seed;
      plan.log =
          engine::Logger::CreateWithSink("soak-" + std::to_string(index), sink, engine::LogLevel::warn);
      // Blocks for the whole match, so the number of threads is also the most players that can be
      // active here at once.
      done(PlayOneMatch(plan, tickLock, turns));
    }
  };
  std::vector<std::thread> pool;
  // At least one thread, or the players would never be reported. The joins also keep the locals
  // captured by reference alive until the last thread is done.
  for (int t = 0; t < std::max(threads, 1); ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
}

// Holds one run: the service, the proxy, the counters the feeds write and the outcomes. Run is
// meant to be called once, since finished_ and turns_ are not reset.
class Soak {
 public:
  // The fields are initialised in the order of their declaration, and restartAfter_ relies on
  // inFlight_ coming before it. With 100 matches, a concurrency of 20 and no restart setting,
  // there are 200 players, 20 matches in flight and a restart every 100 shots.
  Soak(const SoakSettings& settings, std::ostream& progress)
      : settings_(settings),
        progress_(progress),
        players_(2 * std::max(settings.matches, 0)),
        inFlight_(settings.concurrency > 0 ? std::min(settings.concurrency, settings.matches)
                                           : settings.matches),
        restartAfter_(settings.restartAfterTurns > 0 ? settings.restartAfterTurns : 5 * inFlight_) {}

  SoakReport Run() {
    SoakReport report;
    const auto start = Clock::now();
    if (players_ == 0) return report;
    // The service goes first, because the proxy needs the port it listens on.
    if (!StartService({}) || !StartProxy()) {
      report.failure = failure_;
      return report;
    }
    // Called here before any feed exists, so a temporary folder is created on this thread and
    // later calls only read it.
    report.log = LogPath();
    // Sized before the feeds start; Store then writes into existing slots and the vector never
    // moves.
    outcomes_.resize(static_cast<std::size_t>(players_));
    std::vector<std::thread> feeds;
    std::vector<std::unique_ptr<support::Program>> workers;
    if (settings_.workers <= 0) {
      // LaunchPlayers blocks until its players are done, so it gets a thread of its own and leaves
      // this one free to restart the service. A match needs two players, hence twice the matches
      // in flight.
      feeds.emplace_back([this] {
        LaunchPlayers(settings_, proxy_->address(), 0, players_, 2 * inFlight_, settings_.launchGap,
                      OpenSink(LogPath()), turns_, stop_, [this](const PlayerOutcome& o) { Store(o); });
      });
    } else {
      StartWorkers(workers, feeds);
    }

    auto lastProgress = Clock::now();
    while (finished_ < players_) {
      std::this_thread::sleep_for(100ms);
      // The threshold counts from the start of the run: with 100 shots between restarts they fall
      // due at 100, 200 and 300. If the count jumps past two thresholds, the restarts happen in
      // separate passes.
      if (!stop_ && report.restarts < settings_.restarts && turns_ >= restartAfter_ * (report.restarts + 1)) {
        if (!Restart()) {
          report.failure = failure_;
          // Stops further launches from this process. Players already in a match carry on, and the
          // loop still waits for their outcomes.
          stop_ = true;
        } else {
          ++report.restarts;
          progress_ << "soak: " << Seconds(start) << " service killed and started again on port " << port_
                    << " after " << turns_ << " shots" << std::endl;
        }
      }
      if (Clock::now() - lastProgress >= 10s) {
        lastProgress = Clock::now();
        progress_ << "soak: " << Seconds(start) << " players " << finished_ << " of " << players_
                  << " finished, " << turns_ << " shots" << std::endl;
      }
    }
    // After the joins no other thread writes the outcomes, so they are read below without the
    // lock.
    for (std::thread& t : feeds) t.join();

    report.seconds = Since(start);
    report.turns = turns_;
    report.faults = proxy_->counts();
    report.players = outcomes_;
    report.verdict = Judge(outcomes_);
    if (!settings_.outcomes.empty()) {
      std::ofstream file(settings_.outcomes);
      for (const PlayerOutcome& o : outcomes_) file << ToJson(o).dump() << "\n";
    }
    return report;
  }

 private:
  static std::string Seconds(Clock::time_point start) {
    return std::to_string(static_cast<int>(Since(start))) + " s:";
  }

  std::filesystem::path LogPath() {
    if (!settings_.log.empty()) return settings_.log;
    if (!folder_) folder_ = std::make_unique<support::TempFolder>("brevanta-soak");
    // Kept for a look afterwards: the folder goes with the run, so the log is written beside it.
    return folder_->path().parent_path() / (folder_->path().filename().string() + "-devices.log");
  }

  // Called from several feeds or player threads at once. An index out of range is dropped without
  // being counted. The counter goes up with each call, not with each newly filled slot, so a
  // player must be reported only once or Run would stop waiting too early.
  void Store(const PlayerOutcome& outcome) {
    if (outcome.index < 0 || outcome.index >= players_) return;
    std::lock_guard lock(outcomesMutex_);
    outcomes_[static_cast<std::size_t>(outcome.index)] = outcome;
    ++finished_;
  }

  // Each worker its share of the players and of the threads, and a feed that reads its lines.
  void StartWorkers(std::vector<std::unique_ptr<support::Program>>& workers,
                    std::vector<std::thread>& feeds) {
    // Never more workers than players, so no share is empty.
    const int n = std::min(settings_.workers, players_);
    SoakSettings shared = settings_;
    shared.log = LogPath();
    // Launches keep the whole run's pace: each worker launches n times more slowly.
    shared.launchGap = settings_.launchGap * n;
    for (int k = 0; k < n; ++k) {
      WorkerSettings worker;
      worker.roomsAddress = proxy_->address();
      // Multiplying before dividing spreads the remainder without gaps or overlaps: 10 players
      // over 4 workers start at 0, 2, 5 and 7, with 2, 3, 2 and 3 players.
      worker.first = players_ * k / n;
      worker.count = players_ * (k + 1) / n - worker.first;
      // Rounded up, so the workers together have at least the threads needed: 5 matches over 4
      // workers give 3 threads each, 12 for 10 players.
      worker.threads = std::max(1, (2 * inFlight_ + n - 1) / n);
      support::Launch launch;
      launch.argv = {settings_.workerProgram.string()};
      SoakSettings own = shared;
      // A file for each worker, since opening the log empties it.
      own.log = shared.log.string() + ".w" + std::to_string(k);
      const auto args = WorkerArguments(own, worker);
      launch.argv.insert(launch.argv.end(), args.begin(), args.end());
      launch.pipes = true;
      workers.push_back(std::make_unique<support::Program>(std::move(launch)));
      support::Program* program = workers.back().get();
      // The program is captured by its heap address, which stays valid as the vector grows, and
      // the worker settings by value, since they end with this pass of the loop.
      feeds.emplace_back([this, program, worker] { Feed(*program, worker); });
    }
  }

  // Runs on one thread per worker and reads until the worker's output ends. Whatever happened to
  // the process, it leaves each player of the share stored, which is what lets Run finish.
  void Feed(support::Program& program, const WorkerSettings& worker) {
    std::vector<bool> heard(static_cast<std::size_t>(worker.count), false);
    while (const auto line = program.ReadLine()) {
      if (*line == "shot") {
        ++turns_;
      } else if (line->rfind("outcome ", 0) == 0) {
        // Parsing without exceptions yields a discarded value for a damaged line; that is not an
        // object, so OutcomeFromJson returns nothing and the line is passed over. The 8 is the
        // length of "outcome ".
        const auto outcome = OutcomeFromJson(nlohmann::json::parse(line->substr(8), nullptr, false));
        // The range check protects the index into heard and keeps a worker from reporting players
        // outside its share.
        if (!outcome || outcome->index < worker.first || outcome->index >= worker.first + worker.count)
          continue;
        heard[static_cast<std::size_t>(outcome->index - worker.first)] = true;
        Store(*outcome);
      }
    }
    const auto status = program.WaitForExit(60s);
    // A worker that died took its players with it: each counts as hung, so the verdict cannot pass.
    for (int i = 0; i < worker.count; ++i) {
      if (heard[static_cast<std::size_t>(i)]) continue;
      PlayerOutcome lost;
      lost.index = worker.first + i;
      lost.timedOut = true;
      lost.note = "its worker process ended (status " + (status ? std::to_string(*status) : "none") +
                  ") before it reported: " + program.Log().substr(0, 400);
      Store(lost);
    }
  }

  // The first start passes no address and learns the port from the program; a restart passes the
  // old port. The members change only on success, and the flags of the run follow the listen flags
  // both times.
  bool StartService(std::vector<std::string> listen) {
    std::vector<std::string> flags = std::move(listen);
    flags.insert(flags.end(), settings_.roomsSettings.begin(), settings_.roomsSettings.end());
    auto rooms = std::make_unique<support::RoomsProgram>(flags);
    if (!rooms->started()) {
      failure_ = "brevanta-rooms did not start: " + rooms->Log();
      return false;
    }
    port_ = rooms->port();
    rooms_ = std::move(rooms);
    return true;
  }

  // As a crash or a pulled plug would: no goodbye to any player, then a fresh process where they look.
  bool Restart() {
    // SIGKILL cannot be caught, so the service has no chance to close its connections. The old
    // process must be stopped first, because the new one binds the same port.
    rooms_->program().Stop(SIGKILL);
    // The proxy was given its upstream port once, at creation, so the new process has to listen
    // exactly there.
    return StartService({"--listen", "127.0.0.1:" + std::to_string(port_)});
  }

  bool StartProxy() {
    support::FaultProxyOptions options;
    options.upstreamPort = port_;
    options.toService = options.toClient = settings_.faults;
    // A player that reconnects comes from a new port: room for every player several times over.
    options.maxSessions = static_cast<std::size_t>(8 * players_);
    options.seed = settings_.seed;
    proxy_ = support::UdpFaultProxy::Create(options, &failure_);
    // Create has put its own reason into failure_, and the prefix is added in front of it.
    if (!proxy_) failure_ = "the fault stage did not start: " + failure_;
    return proxy_ != nullptr;
  }

  // Kept by reference: the settings and the stream must outlive the run.
  const SoakSettings& settings_;
  std::ostream& progress_;
  const int players_;
  const int inFlight_;
  const int restartAfter_;
  std::string failure_;
  std::unique_ptr<support::RoomsProgram> rooms_;
  std::uint16_t port_ = 0;
  std::unique_ptr<support::UdpFaultProxy> proxy_;
  std::unique_ptr<support::TempFolder> folder_;

  // Atomic because the feeds write them while Run polls them without a lock.
  std::atomic<int> finished_{0};
  std::atomic<int> turns_{0};
  std::atomic<bool> stop_{false};
  std::mutex outcomesMutex_;
  std::vector<PlayerOutcome> outcomes_;
};

void PrintDirection(std::ostream& out, const char* name, const support::DirectionCounts& c) {
  out << "  " << name << ": " << c.received << " datagrams, " << c.delayed << " delayed, " << c.lost
      << " lost, " << c.duplicated << " duplicated, " << c.reordered << " reordered, " << c.overflowed
      << " overflowed\n";
}

}  // namespace

// The temporary Soak is destroyed before the caller gets on with the report, so the proxy and
// service it owns are released by the time the figures are printed.
SoakReport RunSoak(const SoakSettings& settings, std::ostream& progress) {
  return Soak(settings, progress).Run();
}

void PrintReport(const SoakReport& r, std::ostream& out) {
  if (!r.failure.empty()) out << "soak failed: " << r.failure << "\n";
  const Verdict& v = r.verdict;
  out << "soak: " << v.players << " players in " << static_cast<int>(r.seconds) << " s, " << r.turns
      << " shots, devices' warnings in " << r.log.string() << "\n";
  out << "matches: " << v.matches << " began, " << v.completed << " to the final whistle, " << v.brokenOff
      << " broken off in the disconnect handling\n";
  out << "players: " << v.disconnects << " disconnected, " << v.forfeits << " won because the opponent left, "
      << v.neverMet << " never met an opponent\n";
  out << "faults injected (" << r.faults.sessions << " client sources):\n";
  PrintDirection(out, "to the service", r.faults.toService);
  PrintDirection(out, "to the players", r.faults.toClient);
  out << "restarts: " << r.restarts << "\n";
  out << "mismatches: " << v.mismatches << "  wrong balances: " << v.wrongBalances << "  hangs: " << v.hangs
      << "  turn limits: " << v.turnLimits << "  unpaired: " << v.unpaired << "\n";
  // Caps the list but not the count: 27 problems print 20 lines and "7 more".
  constexpr std::size_t kShown = 20;
  for (std::size_t i = 0; i < v.problems.size() && i < kShown; ++i)
    out << "  problem: " << v.problems[i] << "\n";
  if (v.problems.size() > kShown) out << "  ... and " << v.problems.size() - kShown << " more\n";
  out << (r.clean() ? "soak: clean" : "soak: FAULTS FOUND") << "\n";
}

int RunWorker(const SoakSettings& settings, const WorkerSettings& worker, std::ostream& out) {
  // Two kinds of thread write to the same stream, and the lock keeps their lines whole.
  std::mutex outMutex;
  std::atomic<int> turns{0};
  // Never set in a worker, so only the launch limit makes it skip players.
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  // Shots go out as they are counted, a few times a second, so the run can time its restart.
  std::thread shots([&] {
    int told = 0;
    while (!finished) {
      std::this_thread::sleep_for(100ms);
      const int now = turns;
      std::lock_guard lock(outMutex);
      // One line per shot, because the parent adds one for each line: a count that moves from 3 to
      // 5 writes two.
      for (; told < now; ++told) out << "shot\n";
      out.flush();
    }
  });
  LaunchPlayers(settings, worker.roomsAddress, worker.first, worker.count, worker.threads, settings.launchGap,
                OpenSink(settings.log), turns, stop, [&](const PlayerOutcome& outcome) {
                  std::lock_guard lock(outMutex);
                  out << "outcome " << ToJson(outcome).dump() << "\n";
                  // Flushed at once, since output into a pipe is normally buffered in blocks and
                  // the parent would hear of the player much later.
                  out.flush();
                });
  // By now all players have reported. The thread uses the locals above, so it has to be joined
  // before they go.
  finished = true;
  shots.join();
  // Zero however the matches went; the results travel in the outcome lines.
  return 0;
}

// The reverse of the parsing in main: names and units must match the options there. The fault
// settings are left out because the parent's proxy applies them to all traffic. Each value is an
// argument of its own, so a path with spaces needs no quoting.
std::vector<std::string> WorkerArguments(const SoakSettings& s, const WorkerSettings& w) {
  // Converts from whatever unit the duration has to milliseconds with six decimals, so 600 ms is
  // written as 600.000000.
  const auto ms = [](auto d) { return std::to_string(std::chrono::duration<double, std::milli>(d).count()); };
  return {"--worker",
          "--worker-rooms",
          w.roomsAddress,
          "--worker-first",
          std::to_string(w.first),
          "--worker-count",
          std::to_string(w.count),
          "--worker-threads",
          std::to_string(w.threads),
          "--rounds",
          std::to_string(s.rounds),
          "--frame-hz",
          std::to_string(1.0 / s.frameSeconds),
          "--player-limit-s",
          std::to_string(s.playerLimit.count()),
          "--launch-limit-s",
          std::to_string(s.launchLimit.count()),
          "--launch-gap-ms",
          ms(s.launchGap),
          "--seed",
          std::to_string(s.seed),
          "--log",
          s.log.string()};
}

}  // namespace soak
